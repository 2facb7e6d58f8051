// A few rows of the real data buffer (211 columns), the global row and a preflight, on which
// a major arm or the Top step runs in either mode over the generated layout table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/constraint_mode.h"
#include "circuit-rv32im/components/term_listing.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/witness_mode.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::components::testing {

class ArmRig {
 public:
  explicit ArmRig(uint64_t rows = 8)
      : rows_(rows),
        cells_(cpu::DATA_COLUMNS * rows, cpu::UNSET_CELL),
        globals_(cpu::GLOBAL_COLUMNS, cpu::UNSET_CELL),
        cycles_(rows),
        tables_(std::make_unique<cpu::LookupTables>()) {
    raw_ = {cells_.data(), rows, cpu::DATA_COLUMNS, true};
    global_raw_ = {globals_.data(), 1, cpu::GLOBAL_COLUMNS, true};
    trace_.cycles = cycles_.data();
    ctx_ = {&trace_, tables_.get(), 0};
  }

  uint64_t rows() const { return rows_; }
  void at_cycle(uint64_t c) { ctx_.cycle = c; }
  uint64_t cycle() const { return ctx_.cycle; }
  cpu::PreflightCycle& preflight(uint64_t c) { return cycles_[c]; }
  cpu::LookupTables& tables() { return *tables_; }
  cpu::ExecContext& exec() { return ctx_; }

  // Transactions of any cycles, in consumption order; each cycle's cursor starts at its first.
  void set_txns(std::vector<cpu::MemoryTransaction> txns) {
    txns_ = std::move(txns);
    trace_.txns = txns_.data();
    trace_.txn_count = static_cast<uint32_t>(txns_.size());
    for (uint64_t c = 0; c < rows_; ++c) {
      cycles_[c].txn_cursor = trace_.txn_count;
      for (uint32_t i = 0; i < trace_.txn_count; ++i)
        if (txns_[i].cycle >> 1 == c) {
          cycles_[c].txn_cursor = i;
          break;
        }
    }
  }
  // Whether every transaction of cycle c has been consumed.
  bool txns_consumed(uint64_t c) const {
    uint32_t end = cycles_[c].txn_cursor;
    for (uint32_t i = 0; i < trace_.txn_count; ++i)
      if (txns_[i].cycle >> 1 == c) end = i + 1;
    return cycles_[c].txn_cursor == end;
  }

  bool is_set(uint16_t col, uint64_t row) const { return cells_[col * rows_ + row] != cpu::UNSET_CELL; }
  bool is_set(uint16_t col) const { return is_set(col, ctx_.cycle); }
  Fp cell(uint16_t col, uint64_t row) const { return Fp::from_raw(cells_[col * rows_ + row]); }
  Fp cell(uint16_t col) const { return cell(col, ctx_.cycle); }
  uint32_t value(uint16_t col) const { return is_set(col) ? cell(col).as_u32() : cpu::UNSET_CELL; }
  void set(uint16_t col, uint64_t row, Fp v) { cells_[col * rows_ + row] = v.raw(); }
  bool global_set(uint16_t col) const { return globals_[col] != cpu::UNSET_CELL; }
  Fp global(uint16_t col) const { return Fp::from_raw(globals_[col]); }
  void set_global(uint16_t col, Fp v) { globals_[col] = v.raw(); }
  // The columns of the current row that hold a value.
  std::set<uint16_t> written() const {
    std::set<uint16_t> out;
    for (uint16_t c = 0; c < cpu::DATA_COLUMNS; ++c)
      if (is_set(c)) out.insert(c);
    return out;
  }

  template <class Body>
  auto witness(Body&& body) {
    cpu::MutableBufObj data(&raw_);
    cpu::GlobalBufObj global(&global_raw_);
    WitnessMode x(ctx_, &data, &global);
    return body(x);
  }

  // For each listed column of the current row: whether reading it as its value + 7 makes some
  // term of `body` nonzero. Sixteen columns are tried per run, one per lane.
  template <class Body>
  std::set<uint16_t> columns_no_term_constrains(Body&& body, const std::set<uint16_t>& cols) const {
    constexpr size_t W = 16;
    std::vector<uint16_t> list(cols.begin(), cols.end());
    std::set<uint16_t> out;
    for (size_t base = 0; base < list.size(); base += W) {
      TermListingContext<W> listing(
          [&](size_t lane, size_t, size_t col, size_t back) {
            const uint64_t row = (ctx_.cycle + rows_ - back) % rows_;
            Fp v = is_set(static_cast<uint16_t>(col), row) ? cell(static_cast<uint16_t>(col), row) : Fp();
            if (back == 0 && base + lane < list.size() && col == list[base + lane]) v = v + Fp(7);
            return v;
          },
          [&](size_t, size_t g) {
            return global_set(static_cast<uint16_t>(g)) ? global(static_cast<uint16_t>(g)) : Fp();
          });
      ConstraintMode<TermListingContext<W>> x(listing);
      body(x);
      std::array<bool, W> broken{};
      for (size_t idx : x.result().terms)
        for (size_t lane = 0; lane < W; ++lane)
          if (!(listing.term(idx).gated[lane] == FpExt())) broken[lane] = true;
      for (size_t lane = 0; lane < W && base + lane < list.size(); ++lane)
        if (!broken[lane]) out.insert(list[base + lane]);
    }
    return out;
  }

  // The terms of `body` over the current cells (unset cells and globals read 0), with column
  // `override_col` of the current row read as `override_val` when given.
  template <class Body>
  std::vector<Listing::Term> terms(Body&& body, int override_col = -1, Fp override_val = Fp()) const {
    Listing listing(
        [&](size_t, size_t, size_t col, size_t back) {
          if (static_cast<int>(col) == override_col && back == 0) return override_val;
          const uint64_t row = (ctx_.cycle + rows_ - back) % rows_;
          return is_set(static_cast<uint16_t>(col), row) ? cell(static_cast<uint16_t>(col), row) : Fp();
        },
        [&](size_t, size_t g) { return global_set(static_cast<uint16_t>(g)) ? global(static_cast<uint16_t>(g)) : Fp(); });
    ListingMode x(listing);
    body(x);
    std::vector<Listing::Term> out;
    for (size_t idx : x.result().terms) out.push_back(listing.term(idx));
    return out;
  }

 private:
  uint64_t rows_;
  std::vector<uint32_t> cells_;
  std::vector<uint32_t> globals_;
  std::vector<cpu::PreflightCycle> cycles_;
  std::vector<cpu::MemoryTransaction> txns_;
  cpu::PreflightTrace trace_{};
  std::unique_ptr<cpu::LookupTables> tables_;
  cpu::RawBuffer raw_{};
  cpu::RawBuffer global_raw_{};
  cpu::ExecContext ctx_{};
};

// The instruction input of a cycle as constants: minor, pc, state, mode and the one-hot.
template <class X>
InstInputStruct<ValOf<X>> const_input(X& x, uint32_t minor, uint32_t pc, uint32_t state, uint32_t mode) {
  InstInputStruct<ValOf<X>> ii{x.konst(minor), {x.konst(pc & 0xFFFF), x.konst(pc >> 16)}, x.konst(state),
                               x.konst(mode), {}};
  for (uint32_t i = 0; i < 8; ++i) ii.minorOneHot[i] = x.konst(i == minor ? 1 : 0);
  return ii;
}

// The four written output values as canonical integers: pc, state, mode (pc halves joined).
struct Next {
  uint32_t pc, state, mode;
  bool operator==(const Next&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Next& n) {
  return o << "{pc 0x" << std::hex << n.pc << std::dec << ", state " << n.state << ", mode " << n.mode << "}";
}
inline Next next_of(const InstOutputBaseStruct<Fp>& out) {
  return {out.newPc.low.as_u32() | out.newPc.high.as_u32() << 16, out.newState.as_u32(), out.newMode.as_u32()};
}

inline bool all_zero(const std::vector<Listing::Term>& terms) {
  for (const auto& t : terms)
    if (!(t.gated[0] == FpExt())) return false;
  return true;
}

// Instruction encodings for hand-made cycles.
inline uint32_t r_type(uint32_t f7, uint32_t rs2, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return f7 << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
inline uint32_t i_type(int32_t imm, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return (static_cast<uint32_t>(imm) & 0xFFF) << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
inline uint32_t s_type(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3, uint32_t op) {
  const uint32_t u = static_cast<uint32_t>(imm) & 0xFFF;
  return (u >> 5) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | (u & 0x1F) << 7 | op;
}
inline uint32_t b_type(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3) {
  const uint32_t u = static_cast<uint32_t>(imm) & 0x1FFF;
  return (u >> 12) << 31 | ((u >> 5) & 0x3F) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | ((u >> 1) & 0xF) << 8 |
         ((u >> 11) & 1) << 7 | 0x63;
}
inline uint32_t u_type(uint32_t imm20, uint32_t rd, uint32_t op) { return imm20 << 12 | rd << 7 | op; }
inline uint32_t j_type(int32_t imm, uint32_t rd) {
  const uint32_t u = static_cast<uint32_t>(imm) & 0x1FFFFF;
  return (u >> 20) << 31 | ((u >> 1) & 0x3FF) << 21 | ((u >> 11) & 1) << 20 | ((u >> 12) & 0xFF) << 12 | rd << 7 |
         0x6F;
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
