// The big-integer part of a row's Top result, read back from the cells the Top step wrote:
// the op, the coefficient and the sixteen digits of a BigInt0 row, zeros on every other row.
// Witness mode walks the Top step's selectors over the row (a row without a selected arm is
// a broken invariant) and loads the BigInt0 state; constraint mode gives the state cells
// times the BigInt0 selector.
#pragma once

#include <array>

#include "circuit-rv32im/components/values.h"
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

inline constexpr uint32_t kFirstCycleFlag = 5;     // selects the first-cycle arm; 1 - flag the other
inline constexpr uint32_t kCycleInArm[2] = {7, 8};  // the cycle cell each arm reads
inline constexpr uint32_t kPreviousCycleCells[3] = {1, 2, 4};
inline constexpr uint32_t kMinorSelectors = 11;
inline constexpr uint32_t kMajorSelectors = 19;
inline constexpr uint32_t kBigIntArm = 12;
inline constexpr uint32_t kBigIntStepMinor = 1;
// The BigInt0 arm's state record before (read at back distance 1 by its step) and after the
// cycle; fields 3, 4 and 5..20 are op, coefficient and digits.
inline constexpr uint32_t kBigIntPreviousState = cpu::kBigInt0LayoutFirst + 4;
inline constexpr uint32_t kBigIntState = cpu::kBigInt0LayoutFirst + 142;
inline constexpr uint32_t kBigIntStateFields = 22;

// The first nonzero of `n` selector cells from entry `first`, or a broken invariant.
template <class X>
uint32_t first_selected(X& x, Layout top, uint32_t first, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k)
    if (canonical(x.data(top[first + k])) != 0) return k;
  fatal("Reached unreachable mux arm");
}

}  // namespace top_extract_detail

template <class X>
BigIntTopStateStruct<ValOf<X>> exec_TopExtract(X& x, Layout top) {
  using namespace top_extract_detail;
  BigIntTopStateStruct<ValOf<X>> out;
  if constexpr (X::kWitness) {
    const Fp flag = x.data(top[kFirstCycleFlag]);
    if (canonical(flag) != 0)
      (void)x.data(top[kCycleInArm[0]]);
    else if (canonical(Fp(1) - flag) != 0)
      (void)x.data(top[kCycleInArm[1]]);
    else
      fatal("Reached unreachable mux arm");
    for (uint32_t e : kPreviousCycleCells) (void)x.data(top[e], 1);
    const uint32_t major = first_selected(x, top, kMajorSelectors, 13);
    const uint32_t minor = first_selected(x, top, kMinorSelectors, 8);
    out.polyOp = out.coeff = Fp();
    out.digits.fill(Fp());
    if (major != kBigIntArm) return out;
    if (minor == kBigIntStepMinor)
      for (uint32_t i = 0; i < kBigIntStateFields; ++i) (void)x.data(top[kBigIntPreviousState + i], 1);
    std::array<Fp, kBigIntStateFields> state;
    for (uint32_t i = 0; i < kBigIntStateFields; ++i) state[i] = x.data(top[kBigIntState + i]);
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

}  // namespace ornix::circuit::rv32im_v2::components
