// The Poseidon1 arm: the permutation rounds of the Poseidon2 accelerator (states 24 to 31).
// Minor 0 runs one full round, minor 1 the 21 partial rounds, minors 2 to 7 are invalid.
// The record of the previous row comes in, the record of this row goes out; the pc stays.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/arms/accel_arm.h"
#include "circuit-rv32im/components/poseidon.h"

namespace ornix::circuit::rv32im_v2::components {

namespace poseidon1_detail {
inline constexpr size_t kPrevious = 4, kAfter = 40, kFullRound = 76, kPartialRounds = 174, kInvalid = 252;
}  // namespace poseidon1_detail

template <class X>
ArmOutput<X> exec_Poseidon1(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace poseidon1_detail;
  exec_DoCycleTable(x, cycle, l);
  x.eqz(ii.state - (ii.minor + x.konst(24)), "Poseidon1(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:487)");
  auto invalid = [&](size_t k) { return [&, k] { invalid_poseidon_minor(x, l + kInvalid + 36 * (k - 2)); }; };
  mux(
      x, ii.minorOneHot, [&] { exec_Poseidon1FullRound(x, back_PoseidonState(x, 1, l + kPrevious), l + kFullRound); },
      [&] { exec_Poseidon1NextState(x, back_PoseidonState(x, 1, l + kPrevious), l + kPartialRounds); }, invalid(2),
      invalid(3), invalid(4), invalid(5), invalid(6), invalid(7));
  return poseidon_arm_output(x, ii, back_PoseidonState(x, 0, l + kAfter));
}

}  // namespace ornix::circuit::rv32im_v2::components
