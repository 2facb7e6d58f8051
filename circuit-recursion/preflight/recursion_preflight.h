// The recursion-VM preflight: runs a program row by row on the host over the input words,
// performs every check the program contains (equality checks, the write-once rule), and
// builds what witness generation reads: the finished write-once memory, the values read
// from the input, one record per row, and the output words the program emits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

#include "circuit-recursion/program/row_format.h"
#include "common/error.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "core/word_queue.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {

// Per executed row: the index of its first IOP value, and whether the row starts a run
// (depends on nothing the row before it computed).
struct RowRecord {
  uint32_t iop_cursor = 0;
  uint32_t run_start = 0;
};

class RecursionPreflight {
 public:
  explicit RecursionPreflight(WordQueue input) : input_(std::move(input)) {}

  // Executes one program row (kCodeSize words) at the given cycle. Errors end the run; broken
  // invariants of the program (a read of an unwritten address, a header while items are
  // unread, a body with none announced, a Poseidon2 group above 2) stop the process.
  // Witness generation reads the finished memory at addresses of its own on some rows, and
  // runs every operation a row's selectors or macro flags give: a row selecting more than
  // one operation, or one of those addresses beyond the cells written so far, is an error;
  // so is an INV operand B or a BIT_OP_SHORTS or SHA_LOAD type other than 0 or 1, for which
  // witness generation runs both forms of the operation.
  Status step(size_t cycle, std::span<const Fp> row);
  // Runs every row of the code in order; the first error ends it.
  Status run(std::span<const Fp> code);

  // Writes a cell: zero marks unwritten, so a cell may take any value once.
  Status wom_write(Fp address, const FpExt& value);

  const std::vector<FpExt>& wom() const { return wom_; }
  const std::vector<FpExt>& iop_values() const { return iop_values_; }
  const std::vector<RowRecord>& records() const { return records_; }
  const std::vector<uint32_t>& output() const { return output_; }
  std::vector<uint32_t> take_output() { return std::move(output_); }
  const WordQueue& input() const { return input_; }
  // The per-row records, whose IOP cursors witness generation advances.
  std::vector<RowRecord>& mutable_records() { return records_; }

 private:
  using Item = std::array<uint32_t, 4>;

  FpExt read(Fp address) const;
  // A read that witness generation makes and the preflight's own execution of the row does
  // not: SHA_INIT of A and B, SHA_LOAD and SHA_EXPAND of B, SET_GLOBAL of A to A + 3.
  Status check_witness_read(Fp address, const char* op) const;
  Status check_macro_witness_reads(std::span<const Fp> row) const;
  Status micro_slot(size_t slot, Fp write_addr, std::span<const Fp> row, bool& run_start);
  Status macro(std::span<const Fp> row, bool& run_start);
  Status read_iop_header(uint32_t count, uint32_t code);
  void poseidon2_load(std::span<const Fp> row);
  Status poseidon2_output(std::span<const Fp> row);
  Status sha_fini(Fp base_plus_three);
  Status checked_bytes_eval(size_t cycle, std::span<const Fp> row);
  Status take_input(size_t n, uint32_t* out);

  std::vector<FpExt> wom_;
  WordQueue input_;
  std::deque<Item> cur_iop_body_;
  std::vector<FpExt> iop_values_;
  std::vector<uint32_t> output_;
  std::vector<RowRecord> records_;
  uint32_t iop_at_row_start_ = 0;
  Poseidon2State p2_{};
  Sha256State sha_state_{};
  std::array<uint32_t, 16> sha_block_{};
  size_t sha_load_index_ = 0;
  size_t sha_init_counter_ = 0;
  size_t sha_fini_counter_ = 0;
  std::map<size_t, std::array<uint32_t, 4>> checked_bytes_;
  std::map<uint32_t, std::array<FpExt, 16>> eval_powers_;
};

}  // namespace ornix::recursion
