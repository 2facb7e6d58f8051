// The backend of the generic seal check that records a recursion program. A value is either a
// constant, folded at generation time, or a write-once cell of the program; constants become
// cells only where an operation needs them, once per value.
//
// Cells the circuit leaves to the prover are re-checked: an inverse by a product, a seal word
// by keeping only its element 0, the bits of a drawn position by a full decomposition.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "core/fp_ext.h"

namespace ornix::recursion::gen {

struct RecVal {
  bool is_const = true;
  FpExt value;  // when constant
  Cell cell;    // otherwise
};

// Eight consecutive cells holding the digest words as integers.
struct RecDig {
  Cell base;
};

// Twenty-four consecutive plain cells, or the zero state.
struct RecState {
  bool zero = true;
  Cell base;
};

class Recorder {
 public:
  using Val = RecVal;
  using Dig = RecDig;
  using State = RecState;

  explicit Recorder(ProgramBuilder& b) : b_(b) {}
  ProgramBuilder& builder() { return b_; }

  Val konst(FpExt v) { return Val{true, v, {}}; }
  Val add(Val a, Val b);
  Val sub(Val a, Val b);
  Val mul(Val a, Val b);
  // The inverse, checked: a * inv(a) must be one, so zero fails the run.
  Val inv(Val a);
  void eq(Val a, Val b);
  void eq_digest(const Dig& a, const Dig& b);
  Val lane(Val v, size_t k);
  Val compose_ext(const std::array<Val, 4>& c);
  // The cell of a value; a constant gets its cell the first time.
  Cell cell(const Val& v);
  Val of(Cell c) { return Val{false, {}, c}; }

  std::vector<Val> read_elems(size_t n);
  std::vector<Val> read_ext(size_t n);
  std::vector<Val> read_ext_elem_major(size_t n);
  std::vector<Dig> read_digests(size_t n);
  // Words taken as integers, element 0 kept.
  std::vector<Val> read_integers(size_t n);

  Dig hash_pair(const Dig& a, const Dig& b) { return Dig{b_.hash_pair(a.base, b.base)}; }
  Dig hash_elems(std::span<const Val> v);
  Dig hash_ext_elems(std::span<const Val> v);
  Dig hash_ext_elem_major(std::span<const Val> v);

  State rng_start() { return State{}; }
  State permute(const State& s, const Dig* d);
  Val state_lane(const State& s, size_t i) { return of(Cell{s.base.addr + static_cast<uint32_t>(i)}); }
  // The low bits of the first draw, which must not be zero (a run whose first draw is zero
  // fails, with probability 1/p per query).
  std::vector<Val> position_bits(const std::array<Val, 4>& e, size_t bits);
  // The 31 bits of a base element, LSB first, checked to be those of its canonical value.
  std::vector<Val> canonical_bits(Val v);
  // The low `bits` bits of an element known to be below 2^bits, each checked 0 or 1, their sum
  // checked equal to the element.
  std::vector<Val> small_bits(Val v, size_t bits);

  Val select(Val index, std::span<const Val> table);
  Dig select_digest(Val index, std::span<const Dig> table);
  std::pair<Dig, Dig> swap(Val bit, const Dig& a, const Dig& b);

  // A digest of 8 values as 8 consecutive cells.
  Dig digest_of(std::span<const Val> words);
  Val word(const Dig& d, size_t i) { return of(Cell{d.base.addr + static_cast<uint32_t>(i)}); }

 private:
  // One-word items (elements or integers) with element 0 kept.
  std::vector<Val> read_one_word_items(size_t n, bool integers);
  Val binary(MicroOp op, const Val& a, const Val& b);
  // Consecutive cells starting at the first, or fatal.
  static Cell consecutive(std::span<const Val> v, uint32_t stride);

  ProgramBuilder& b_;
  std::map<std::array<uint32_t, 4>, Cell> consts_;
};

}  // namespace ornix::recursion::gen
