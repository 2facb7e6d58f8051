// The two suspend cycles that end a segment's execution, and the two resume cycles that start
// it. Suspend saves the pc and mode in machine memory and hands the output digest (and
// whether the segment terminated) to the host; resume restores the saved pc and mode and
// writes the host's input digest into guest memory.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/control_states.h"
#include "circuit-rv32im/components/globals.h"

namespace ornix::circuit::rv32im_v2::components {

// Word addresses of the saved pc and mode, of the output digest and of the input digest.
inline constexpr uint32_t kSuspendPcAddr = 0x3FFFC084;
inline constexpr uint32_t kSuspendModeAddr = 0x3FFFC085;
inline constexpr uint32_t kGlobalOutputAddr = 0x3FFFC090;
inline constexpr uint32_t kGlobalInputAddr = 0x3FFFC098;

// Entries: eight output reads 0..95 (second cycle); the state 96, the pc write 97, the mode
// write 109, the six unused transactions' counts 121.. and their order counts 181.. (first
// cycle); the pc's zero test 193.
template <class X>
ArmOutput<X> exec_ControlSuspend(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1), zero = x.konst(0);
  const V z = exec_IsZero(x, ii.pc.low + ii.pc.high, l + 193);
  const auto r = mux(
      x, std::array<V, 2>{z, one - z},
      [&] {
        x.eqz(ii.state - x.konst(kSuspendState), ORNIX_CONTROL_LOC(ControlSuspend, 104));
        std::array<ValU32Struct<V>, 8> o;
        for (uint32_t i = 0; i < 8; ++i)
          o[i] = exec_MemoryRead(x, cycle, x.konst(kGlobalOutputAddr + i), l + 12 * i).data;
        exec_GlobalDigestReg(x, o, global_col::kOutputDigest);
        const V t = x.global(global_col::kTerminated);
        mux(
            x, std::array<V, 2>{one - t, t},
            [&] {
              for (uint16_t col : {87, 86, 89, 88}) exec_GlobalReg(x, zero, col);
            },
            [] {});
        return std::array<V, 2>{x.konst(kPagingState), x.konst(kPagingOutMode)};
      },
      [&] {
        const V s = exec_Reg(x, ii.state, l + 96);
        x.eqz((s - x.konst(kInstructionState)) * (s - x.konst(kSuspendState)), ORNIX_CONTROL_LOC(ControlSuspend, 124));
        exec_GlobalReg(x, (x.konst(kInstructionState) - s) * x.konst(inverse_of(44)), global_col::kTerminated);
        exec_MemoryWrite(x, cycle, x.konst(kSuspendPcAddr), ii.pc, l + 97);
        exec_MemoryWrite(x, cycle, x.konst(kSuspendModeAddr), {ii.mode, zero}, l + 109);
        for (size_t e = 121; e <= 176; e += 5) exec_ZeroCount(x, ORNIX_CONTROL_LOC(ControlSuspend, 103), l + e);
        for (size_t e = 181; e <= 191; e += 2) exec_ZeroCount(x, ORNIX_CONTROL_LOC(ControlSuspend, 103), l + e);
        return std::array<V, 2>{x.konst(kSuspendState), ii.mode};
      });
  return arm_output(x, {zero, zero}, r[0], r[1]);
}

// Entries: branch A (pc 0) the two reads 0, 12 and its twelve memory and six lookup zero-fill
// slots 24.., 84..; branch B (pc not 0) eight writes from 96; the pc's zero test 192.
template <class X>
ArmOutput<X> exec_ControlResume(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(kResumeState), ORNIX_CONTROL_LOC(ControlResume, 54));
  const V one = x.konst(1);
  const V z = exec_IsZero(x, ii.pc.low + ii.pc.high, l + 192);
  const auto r = mux(
      x, std::array<V, 2>{z, one - z},
      [&] {
        const auto pc = exec_MemoryRead(x, cycle, x.konst(kSuspendPcAddr), l).data;
        const auto mode = exec_MemoryRead(x, cycle, x.konst(kSuspendModeAddr), l + 12).data;
        zero_fill_slots(x, ORNIX_CONTROL_LOC(ControlResume, 57), l + 24, 12, 6);
        return std::array<V, 4>{pc.low, pc.high, x.konst(kResumeState), mode.low};
      },
      [&] {
        for (uint32_t k = 0; k < 8; ++k) {
          const auto digest = global_U32x8(x, global_col::kInputDigest);
          exec_MemoryWrite(x, cycle, x.konst(kGlobalInputAddr + k), digest[k], l + 96 + 12 * k);
        }
        return std::array<V, 4>{ii.pc.low, ii.pc.high, x.konst(kInstructionState), ii.mode};
      });
  return arm_output(x, {r[0], r[1]}, r[2], r[3]);
}

}  // namespace ornix::circuit::rv32im_v2::components
