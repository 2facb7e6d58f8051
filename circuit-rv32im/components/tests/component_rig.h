// A small row of data cells on which one component runs in either mode: a hand-made entry
// table (entry k -> column kLayoutBase + k), input cells that the case writes first, a
// preflight with one cycle, and the lookup counters.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "circuit-rv32im/components/constraint_mode.h"
#include "circuit-rv32im/components/term_listing.h"
#include "circuit-rv32im/components/witness_mode.h"

namespace ornix::circuit::rv32im_v2::components::testing {

inline constexpr uint16_t kInputBase = 0;    // columns of the inputs
inline constexpr uint16_t kLayoutBase = 32;  // column of entry 0
inline constexpr uint64_t kRows = 4;
inline constexpr uint64_t kCycle = 2;  // the row the component runs on

using Listing = TermListingContext<1>;
using ListingMode = ConstraintMode<Listing>;

class Rig {
 public:
  // A layout of `entries` entries, entry k at column kLayoutBase + k * stride, except that
  // each aliased entry takes the column of the entry it names.
  explicit Rig(size_t entries = 256, uint16_t stride = 1, const std::map<size_t, size_t>& aliases = {})
      : cells_((kLayoutBase + entries * stride + 1) * kRows, cpu::UNSET_CELL),
        globals_(cpu::GLOBAL_COLUMNS, cpu::UNSET_CELL),
        tables_(std::make_unique<cpu::LookupTables>()) {
    for (size_t k = 0; k < entries; ++k) layout_.push_back(static_cast<uint16_t>(kLayoutBase + k * stride));
    for (const auto& [entry, target] : aliases) layout_[entry] = layout_[target];
    raw_ = {cells_.data(), kRows, kLayoutBase + entries * stride + 1, true};
    global_raw_ = {globals_.data(), 1, cpu::GLOBAL_COLUMNS, true};
    trace_.cycles = cycles_.data();
    ctx_ = {&trace_, tables_.get(), kCycle};
  }

  Layout layout() const { return layout_.data(); }
  uint16_t column(size_t entry) const { return layout_[entry]; }
  uint64_t columns() const { return raw_.cols; }
  cpu::ExecContext& exec() { return ctx_; }
  cpu::PreflightCycle& preflight(size_t cycle) { return cycles_[cycle]; }
  cpu::LookupTables& tables() { return *tables_; }
  // The memory transactions of the row's cycle, in the order the components consume them.
  void set_txns(std::vector<cpu::MemoryTransaction> txns) {
    txns_ = std::move(txns);
    trace_.txns = txns_.data();
    trace_.txn_count = static_cast<uint32_t>(txns_.size());
    cycles_[kCycle].txn_cursor = 0;
  }

  // The row cycle's 16 big-integer witness bytes.
  void set_bigint_bytes(const std::array<uint8_t, 16>& bytes) {
    bigint_bytes_ = bytes;
    trace_.bigint_bytes = bigint_bytes_.data();
    cycles_[kCycle].bigint_offset = 0;
  }

  uint32_t& raw(uint16_t col, uint64_t row = kCycle) { return cells_[col * kRows + row]; }
  bool is_set(uint16_t col, uint64_t row = kCycle) const { return cells_[col * kRows + row] != cpu::UNSET_CELL; }
  Fp cell(uint16_t col, uint64_t row = kCycle) const { return Fp::from_raw(cells_[col * kRows + row]); }
  void set(uint16_t col, Fp v, uint64_t row = kCycle) { raw(col, row) = v.raw(); }
  Fp entry(size_t k) const { return cell(layout_[k]); }
  // The canonical values of entries [0, n).
  std::vector<uint32_t> entries(size_t n) const {
    std::vector<uint32_t> out;
    for (size_t k = 0; k < n; ++k) out.push_back(is_set(layout_[k]) ? entry(k).as_u32() : cpu::UNSET_CELL);
    return out;
  }

  // The global cells, one row.
  bool global_is_set(uint16_t col) const { return globals_[col] != cpu::UNSET_CELL; }
  Fp global(uint16_t col) const { return Fp::from_raw(globals_[col]); }
  void set_global(uint16_t col, Fp v) { globals_[col] = v.raw(); }

  template <class Body>
  auto witness(Body&& body) {
    cpu::MutableBufObj buf(&raw_);
    cpu::GlobalBufObj global(&global_raw_);
    WitnessMode x(ctx_, &buf, &global);
    return body(x);
  }

  // The terms of `body` in position order, over the current cells (unset cells read 0),
  // with `override_col` read as `override_val` when given.
  template <class Body>
  std::vector<Listing::Term> terms(Body&& body, int override_col = -1, Fp override_val = Fp()) const {
    const auto outputs = [&](size_t, size_t i) {
      return global_is_set(static_cast<uint16_t>(i)) ? global(static_cast<uint16_t>(i)) : Fp();
    };
    Listing listing([&](size_t, size_t, size_t col, size_t back) {
      if (static_cast<int>(col) == override_col && back == 0) return override_val;
      const uint64_t row = (kCycle + kRows - back) % kRows;
      return is_set(static_cast<uint16_t>(col), row) ? cell(static_cast<uint16_t>(col), row) : Fp();
    }, outputs);
    ListingMode x(listing);
    body(x);
    std::vector<Listing::Term> out;
    for (size_t idx : x.result().terms) out.push_back(listing.term(idx));
    return out;
  }

 private:
  std::vector<uint32_t> cells_;
  std::vector<uint32_t> globals_;
  std::vector<uint16_t> layout_;
  std::array<cpu::PreflightCycle, 16> cycles_{};  // cycle-table counts of values below 32
  std::vector<cpu::MemoryTransaction> txns_;
  std::array<uint8_t, 16> bigint_bytes_{};
  cpu::PreflightTrace trace_{};
  std::unique_ptr<cpu::LookupTables> tables_;
  cpu::RawBuffer raw_{};
  cpu::RawBuffer global_raw_{};
  cpu::ExecContext ctx_{};
};

// The input cell k, in either mode.
template <class X>
ValOf<X> input(X& x, size_t k) {
  return x.cell(static_cast<uint16_t>(kInputBase + k), 0);
}
template <class X>
ValU32Struct<ValOf<X>> input_word(X& x, size_t k) {
  return {input(x, k), input(x, k + 1)};
}

// The text of the exception `body` throws, or "" when it returns.
template <class F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A term's shape by position: '0' identically zero (zero under two random assignments of
// every cell), 'b' a base term, 'e' an extension term.
template <class Body>
std::string term_shape(Body&& body) {
  TermListingContext<2> listing([](size_t lane, size_t, size_t col, size_t back) {
    std::mt19937_64 rng(lane * 1000003 + col * 131 + back);
    return Fp(static_cast<uint32_t>(rng() % Fp::kP));
  });
  ConstraintMode<TermListingContext<2>> x(listing);
  body(x);
  std::string shape;
  for (size_t idx : x.result().terms) {
    const auto& t = listing.term(idx);
    shape += t.value[0] == FpExt() && t.value[1] == FpExt() ? '0' : t.ext ? 'e' : 'b';
  }
  return shape;
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
