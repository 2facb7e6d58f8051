// The BigInt0 arm: the big-integer accelerator's cycles. Minor 0 (state 40) is the ecall that
// starts a program, minor 1 (state 41) one program step, minors 2 to 7 are invalid. The state
// record travels in the same columns of every row; the pc stays, and the step's operation,
// coefficient and bytes go to the accumulation through the result.
#pragma once

#include "circuit-rv32im/components/arms/accel_arm.h"
#include "circuit-rv32im/components/bigint.h"

namespace ornix::circuit::rv32im_v2::components {

namespace bigint0_detail {
inline constexpr size_t kPrevious = 4, kAfter = 142, kEntry = 164, kEntryFill = 164 + 46, kStep = 302,
                        kInvalid = 721, kInvalidSize = 138;
#define ORNIX_BIGINT0_LOC(LINE) "BigInt0(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:" #LINE ")"
}  // namespace bigint0_detail

template <class X>
ArmOutput<X> exec_BigInt0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace bigint0_detail;
  x.log("BigInt0", {});
  exec_DoCycleTable(x, cycle, l);
  x.eqz(ii.state - (ii.minor + x.konst(40)), ORNIX_BIGINT0_LOC(172));
  auto invalid = [&](size_t k) {
    return [&, k] {
      const Layout arm = l + kInvalid + kInvalidSize * (k - 2);
      invalid_bigint_minor(x, arm);
      zero_fill_slots(x, ORNIX_BIGINT0_LOC(174), arm + 22, 12, 28);
    };
  };
  mux(
      x, ii.minorOneHot,
      [&] {
        exec_BigIntEcall(x, cycle, l + kEntry);
        // The entry's two reads use transaction slots 1, 2 and lookups 1, 2.
        zero_fill_slots(x, ORNIX_BIGINT0_LOC(174), l + kEntryFill, 8, 26);
      },
      [&] { exec_BigIntStep(x, cycle, back_BigIntState(x, 1, l + kPrevious), l + kStep); }, invalid(2), invalid(3),
      invalid(4), invalid(5), invalid(6), invalid(7));
  const auto s = back_BigIntState(x, 0, l + kAfter);
  ArmOutput<X> out = arm_output(x, ii.pc, s[bigint_field::kNextState], ii.mode);
  for (size_t i = 0; i < 18; ++i) out.bigIntTopState[i] = s[bigint_field::kPolyOp + i];
  return out;
}

#undef ORNIX_BIGINT0_LOC

}  // namespace ornix::circuit::rv32im_v2::components
