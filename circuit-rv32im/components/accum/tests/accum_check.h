// Checks of a finished accumulation over the buffers the kernels filled (synthetic rows or a
// real segment's witness): every row's accumulation checks evaluated in constraint mode over
// numbers, the closing total, and a plain serial recomputation of the partial and running
// sums from the row's argument entries.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "circuit-rv32im/components/accum/accum_mode.h"
#include "circuit-rv32im/components/accum/top_accum.h"
#include "circuit-rv32im/kernels/buffers.h"
#include "circuit-rv32im/kernels/task_pool.h"
#include "circuit-rv32im/layout/top_layout.h"
#include "core/fp_ext.h"

namespace ornix::circuit::rv32im_v2::components::testing {

// The cells of one accumulation: data (rows x 211), accum (rows x 103) and mix (36), as
// Montgomery words, column-major; an unset cell reads as 0.
struct AccumCells {
  std::span<const uint32_t> data, accum, mix;
  uint64_t rows = 0;

  Fp at(std::span<const uint32_t> b, uint64_t row, uint64_t col) const {
    const uint32_t v = b[col * rows + row];
    return v == cpu::UNSET_CELL ? Fp() : Fp::from_raw(v);
  }
  Fp data_at(uint64_t row, uint64_t col) const { return at(data, row, col); }
  FpExt accum_ext(uint64_t row, uint64_t col) const {
    return FpExt(at(accum, row, col), at(accum, row, col + 1), at(accum, row, col + 2), at(accum, row, col + 3));
  }
  FpExt mix_ext(uint32_t k) const {
    return FpExt(Fp::from_raw(mix[4 * k]), Fp::from_raw(mix[4 * k + 1]), Fp::from_raw(mix[4 * k + 2]),
                 Fp::from_raw(mix[4 * k + 3]));
  }
  // The running total after the last row: zero when every argument closes.
  FpExt closing_total() const { return accum_ext(rows - 1, cpu::ACCUM_COLUMNS - 4); }
};

// The constraint concept over numbers: the checks of one row, each weighted by the next power
// of a random challenge (blocks by their selector), so that the sum vanishes exactly when every
// selected check does (with overwhelming probability).
class RowEvalContext {
 public:
  using Val = Fp;
  struct Mix {
    FpExt sum;
    FpExt power = FpExt::one();
  };

  RowEvalContext(const AccumCells& cells, uint64_t row, FpExt alpha) : c_(cells), row_(row), alpha_(alpha) {}

  Val tap(size_t group, size_t column, size_t back) const {
    const uint64_t r = (row_ + c_.rows - back) % c_.rows;
    return c_.at(group == kRegisterGroupAccum ? c_.accum : c_.data, r, column);
  }
  Val konst(uint32_t v) const { return Fp(v); }
  Val output(size_t) const { return Fp(); }
  Val mix(size_t i) const { return Fp::from_raw(c_.mix[i]); }
  Mix mix_start() const { return {}; }
  Mix constrain(Mix m, Val v) const { return constrain_ext(m, {v, Fp(), Fp(), Fp()}); }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& l) const {
    m.sum += m.power * FpExt(l[0], l[1], l[2], l[3]);
    m.power *= alpha_;
    return m;
  }
  Mix mix_if(Mix outer, Val cond, const Mix& inner) const {
    outer.sum += outer.power * inner.sum * cond;
    outer.power *= alpha_;
    return outer;
  }

 private:
  const AccumCells& c_;
  uint64_t row_;
  FpExt alpha_;
};

// Constraint mode over numbers, where a block under a zero selector adds nothing: its body is
// not evaluated (the block still takes its power of the challenge), which spares twelve of
// the thirteen arms of every row.
class RowEvalMode : public ConstraintAccumMode<RowEvalContext> {
 public:
  using ConstraintAccumMode<RowEvalContext>::ConstraintAccumMode;

  template <class Body>
  void block(const Fp& selector, Body&& body) {
    if (selector == Fp())
      ConstraintAccumMode<RowEvalContext>::block(selector, [] {});
    else
      ConstraintAccumMode<RowEvalContext>::block(selector, std::forward<Body>(body));
  }
};

// Whether the accumulation checks of `row` all vanish.
inline bool accum_row_holds(const AccumCells& cells, uint64_t row) {
  const FpExt alpha(Fp(12345), Fp(678), Fp(9), Fp(1011));
  RowEvalContext c(cells, row, alpha);
  RowEvalMode x(c);
  exec_TopAccum(x, cpu::kTopLayout, cpu::kLayoutAccumLayout);
  return x.result().sum == FpExt();
}

// The rows whose accumulation checks do not all vanish, ascending (rows evaluated in parallel).
inline std::vector<uint64_t> failing_accum_rows(const AccumCells& cells) {
  std::vector<uint8_t> fails(cells.rows);
  parallel_for(0, cells.rows, [&](uint64_t r) { fails[r] = accum_row_holds(cells, r) ? 0 : 1; });
  std::vector<uint64_t> out;
  for (uint64_t r = 0; r < cells.rows; ++r)
    if (fails[r]) out.push_back(r);
  return out;
}

// The row's major arm: the first nonzero of the thirteen selectors.
inline uint32_t major_arm_of(const AccumCells& cells, uint64_t row) {
  for (uint32_t k = 0; k < kMajorArms; ++k)
    if (cells.data_at(row, cpu::kTopLayout[kMajorSelectorEntry + k]) != Fp()) return k;
  return kMajorArms;
}

// The data column of field f (0 the count) of term `term` of `arm`.
inline uint16_t term_column(uint32_t arm, size_t term, uint32_t f) {
  const ArmTerms& a = kArmTerms[arm];
  return cpu::kTopLayout[a.first + a.terms[term].entry + f];
}

// The accumulation recomputed row by row in plain arithmetic, against the buffers: each slot
// the row's terms c / d up to its group plus the running total before the row, every column
// past the arm's last group unset (or zeroed, once the prover has zeroed the buffer), and the
// total column the running sum. Empty, or the first cell that differs.
inline std::string serial_sums_mismatch(const AccumCells& cells) {
  static constexpr uint32_t kMix[4][4] = {{0}, {1}, {2, 3, 4, 5}, {6}};
  constexpr uint16_t kFirstSlot = 23, kTotal = cpu::ACCUM_COLUMNS - 4;
  const uint64_t rows = cells.rows;
  std::vector<std::vector<FpExt>> partial(rows);
  std::vector<FpExt> total(rows);
  for (uint64_t r = 0; r < rows; ++r) {
    const uint32_t arm = major_arm_of(cells, r);
    if (arm == kMajorArms) return "row " + std::to_string(r) + " has no major selector";
    const auto& terms = kArmTerms[arm].terms;
    FpExt sum;
    for (size_t i = 0; i < terms.size(); ++i) {
      FpExt d = cells.mix_ext(7);
      for (uint32_t f = 0; f < term_fields(terms[i].kind); ++f)
        d += cells.mix_ext(kMix[static_cast<int>(terms[i].kind)][f]) * cells.data_at(r, term_column(arm, i, f + 1));
      if (d != FpExt()) sum += d.inv() * cells.data_at(r, term_column(arm, i, 0));
      if (i % 3 == 2 || i + 1 == terms.size()) partial[r].push_back(sum);
    }
    total[r] = (r == 0 ? FpExt() : total[r - 1]) + sum;
  }
  for (uint64_t r = 0; r < rows; ++r) {
    const std::string at = "row " + std::to_string(r) + ", column ";
    const FpExt before = total[(r + rows - 1) % rows];
    const size_t groups = partial[r].size();
    for (size_t g = 0; g < groups && g + 1 < kAccumSlots; ++g) {
      const uint16_t col = static_cast<uint16_t>(kFirstSlot + 4 * g);
      if (cells.accum_ext(r, col) != partial[r][g] + before) return at + std::to_string(col);
    }
    for (uint64_t col = kFirstSlot + 4 * groups; col < kTotal; ++col) {
      const uint32_t v = cells.accum[col * rows + r];
      if (v != cpu::UNSET_CELL && v != 0) return at + std::to_string(col) + " is neither unset nor zeroed";
    }
    if (cells.accum_ext(r, kTotal) != total[r]) return at + std::to_string(kTotal);
  }
  return "";
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
