// The big-integer part of a row's Top result, read back from the cells the Top step wrote:
// the op, the coefficient and the sixteen digits of a BigInt0 row, zeros on every other row.
// Witness mode walks the Top step over the row in extraction mode (loads only: every mux on
// the row's path, a row without a selected arm being a broken invariant; the range flags of
// its byte and half-word entries to the check hook) and then loads the BigInt0 state;
// constraint mode gives the state cells times the BigInt0 selector.
#pragma once

#include <array>

#include "circuit-rv32im/components/extract_mode.h"
#include "circuit-rv32im/components/registers.h"
#include "circuit-rv32im/layout/top_layout_arms.h"
#include "common/fatal.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct BigIntTopStateStruct {
  V polyOp;
  V coeff;
  std::array<V, 16> digits;
};

namespace top_extract_detail {

inline constexpr uint32_t kMajorSelectors = 19;
inline constexpr uint32_t kBigIntArm = 12;
// The BigInt0 arm's state record after the cycle; fields 3, 4 and 5..20 are op, coefficient
// and digits.
inline constexpr uint32_t kBigIntState = cpu::kBigInt0LayoutFirst + 142;
inline constexpr uint32_t kBigIntStateFields = 22;

// The first nonzero of the thirteen major selectors, or a broken invariant.
template <class X>
uint32_t selected_major(X& x, Layout top) {
  for (uint32_t k = 0; k < 13; ++k)
    if (canonical(x.cell(top[kMajorSelectors + k], 0)) != 0) return k;
  fatal("Reached unreachable mux arm");
}

}  // namespace top_extract_detail

template <class X>
BigIntTopStateStruct<ValOf<X>> exec_TopExtract(X& x, Layout top) {
  using namespace top_extract_detail;
  BigIntTopStateStruct<ValOf<X>> out;
  if constexpr (X::kWitness) {
    ExtractMode walk = x.top_cells();
    walk_Top(walk, top);
    out.polyOp = out.coeff = Fp();
    out.digits.fill(Fp());
    if (selected_major(walk, top) != kBigIntArm) return out;
    const auto state = back_Regs<ExtractMode, kBigIntStateFields>(walk, 0, top + kBigIntState);
    out.polyOp = state[3];
    out.coeff = state[4];
    for (uint32_t i = 0; i < 16; ++i) out.digits[i] = state[5 + i];
  } else {
    const ValOf<X> s = x.data(top[kMajorSelectors + kBigIntArm]);
    out.polyOp = s * x.data(top[kBigIntState + 3]);
    out.coeff = s * x.data(top[kBigIntState + 4]);
    for (uint32_t i = 0; i < 16; ++i) out.digits[i] = s * x.data(top[kBigIntState + 5 + i]);
  }
  return out;
}

// The row's big-integer op alone, from the selectors and the state cell without the walk: the
// accumulation chains a row to its predecessor when it is not 0.
template <class X>
Fp big_int_op_of_row(X& x, Layout top) {
  using namespace top_extract_detail;
  ExtractMode cells = x.top_cells();
  return selected_major(cells, top) == kBigIntArm ? cells.cell(top[kBigIntState + 3], 0) : Fp();
}

}  // namespace ornix::circuit::rv32im_v2::components
