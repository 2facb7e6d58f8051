// The accumulation step of one row: the big-integer accumulation, then the arm of the row's
// major group (the first nonzero of the thirteen major selectors), which turns the row's
// argument entries into partial sums. Written once: witness mode fills the accumulation
// row, constraint mode emits the same checks, each arm as a block under its selector.
#pragma once

#include "circuit-rv32im/components/accum/arm_accum.h"
#include "circuit-rv32im/components/accum/bigint_accum.h"

namespace ornix::circuit::rv32im_v2::components {

inline constexpr uint32_t kMajorSelectorEntry = 32;  // Top layout entries of the 13 selectors
inline constexpr uint16_t kBigIntChallengeCell = 32;  // mix[8]

// `top` is the whole Top layout (bound to the data buffer), `accum` the accumulation layout.
template <class X>
void exec_TopAccum(X& x, Layout top, Layout accum) {
  ExtOf<X> z;
  for (uint16_t i = 4; i-- > 0;) z[i] = x.mix(kBigIntChallengeCell + i);  // last lane first, as read_accum_mix
  exec_BigIntAccumFromTop(x, top, z, accum);
  const AccumMix<ValOf<X>> mix = read_accum_mix(x);
  auto arm = [&](uint32_t k) { exec_ArmAccum(x, mix, top + kArmTerms[k].first, kArmTerms[k].terms, accum); };
  if constexpr (X::kWitness) {
    for (uint32_t k = 0; k < kMajorArms; ++k)
      if (canonical(x.data(top[kMajorSelectorEntry + k])) != 0) return arm(k);
    fatal("Reached unreachable mux arm");
  } else {
    for (uint32_t k = 0; k < kMajorArms; ++k) x.block(x.data(top[kMajorSelectorEntry + k]), [&] { arm(k); });
  }
}

}  // namespace ornix::circuit::rv32im_v2::components
