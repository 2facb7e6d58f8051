// A small emitter of recursion programs. It packs micro-ops three to a row in program order,
// emits Poseidon2 permutations and SHA-256 hashes as unbroken runs of rows, allocates
// write-once addresses densely, begins with WOM_INIT and a row that writes zero at
// addresses 0 to 2 (address 0 is the zero cell), and ends with the four SET_GLOBAL rows and
// WOM_FINI.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <vector>

#include "circuit-recursion/program/recursion_program.h"
#include "circuit-recursion/program/row_format.h"
#include "common/error.h"
#include "core/fp.h"

namespace ornix::recursion {

// A write-once memory cell of the program being built.
struct Cell {
  uint32_t addr = 0;
};
inline constexpr Cell kZeroCell{0};

// How READ_IOP_HEADER lays out the input words into items.
enum class IopLayout : uint32_t {
  kOneWord = 2,     // one word per item
  kHalves = 4,      // one word per item, split into its 16-bit halves
  kElemMajor = 8,   // four words per item, word j of every item before word j + 1
  kItemMajor = 9,   // four words per item, one item after the other
};

class ProgramBuilder {
 public:
  ProgramBuilder();

  // ---- micro-ops (packed three per row) ----
  Cell konst(Fp c0, Fp c1 = Fp());
  Cell add(Cell a, Cell b);
  Cell sub(Cell a, Cell b);
  Cell mul(Cell a, Cell b);
  Cell inv(Cell a);
  Cell is_zero(Cell a);  // (1, 0, 0, 0) when element 0 of a is zero, else zero
  void eq(Cell a, Cell b);
  // Appends the canonical value of element 0 of a to the output words.
  void output(Cell a);
  void read_header(uint32_t count, IopLayout layout);
  // The next announced item; as_integer takes its words as integers, else as Montgomery words.
  Cell read_body(bool as_integer);
  // (prev * 2^64) + a.c1 * 2^48 + a.c0 * 2^32 + b.c1 * 2^16 + b.c0; a chained mix continues
  // the MIX_RNG emitted just before it.
  Cell mix_rng(Cell a, Cell b, bool chain);
  // The cell at start + index.c0 * step.
  Cell select(Cell index, Cell start, uint32_t step);
  // Element 2 * hi + lo of a, as (e, 0, 0, 0).
  Cell extract(Cell a, uint32_t hi, uint32_t lo);

  // ---- macro rows ----
  // (canonical a.c0 AND canonical b.c0, 0, 0, 0).
  Cell bit_and_elem(Cell a, Cell b);

  // ---- blocks of rows ----
  // Constants at consecutive addresses, returned as the first.
  Cell const_block(std::span<const std::array<Fp, 2>> values);
  // Poseidon2 of two digests held as 8 integer cells each; the result likewise.
  Cell hash_pair(Cell left, Cell right);
  // Poseidon2 sponge of field elements (element 0 of each cell), as the suite hashes a slice.
  Cell hash_elems(std::span<const Cell> elems);
  // The Poseidon2 permutation of a 24-lane state held in 24 consecutive plain cells (the zero
  // state when `state` is the zero cell), with the digest of 8 integer cells `added` first added
  // to lanes 0 to 7 unless it is the zero cell. The new state is 24 fresh consecutive cells.
  Cell permute_state(Cell state, Cell added);
  // SHA-256 of a padded message: every cell holds a little-endian message word as (lo, hi)
  // and the count is a multiple of 16. The digest is 8 cells (lo, hi) of its words.
  Cell sha256(std::span<const Cell> words);

  // Ends the program: SET_GLOBAL of two digests of 8 consecutive cells each, then WOM_FINI.
  Result<RecursionProgram> finish(Cell digest0, Cell digest1);

  size_t rows() const { return code_.size() / kCodeSize + (pending_slots_ ? 1 : 0); }
  uint32_t next_address() const { return next_addr_; }

 private:
  using Row = std::array<Fp, kCodeSize>;
  struct Load {
    size_t group;
    std::array<uint32_t, kP2LoadWidth> addrs;
    bool do_mont, keep_state, keep_upper;
  };

  Cell slot(MicroOp op, Fp a, Fp b, Fp c);
  void flush();
  void push_row(const Row& row);
  Row macro_row(size_t flag, uint32_t a, uint32_t b, uint32_t type, uint32_t write_addr);
  // Load rows (prepFull on the last), the four full and one partial round rows, and when
  // asked the output of lanes 0 to 7 at a fresh block of 8 cells.
  Cell permute(std::span<const Load> loads, bool out_mont, bool emit_output);
  Cell sha_constant(uint32_t word);
  uint32_t allocate(uint32_t n);

  std::vector<Fp> code_;
  Row pending_{};
  size_t pending_slots_ = 0;
  bool last_slot_is_mix_ = false;
  uint32_t next_addr_ = 1;
  std::map<uint32_t, Cell> sha_constants_;
  Cell sha_iv_{};
};

}  // namespace ornix::recursion
