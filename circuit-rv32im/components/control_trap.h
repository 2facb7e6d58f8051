// The user-mode ECALL trap and the MRET return, each one Control0 cycle in the instruction
// state: the trap saves the ECALL's own pc and enters machine mode at the kernel's dispatch
// address; the return resumes user mode at the saved pc + 4.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/control_states.h"

namespace ornix::circuit::rv32im_v2::components {

// Word addresses of the saved user pc and of the kernel's ECALL entry address.
inline constexpr uint32_t kMepcAddr = 0x3FFFC080;
inline constexpr uint32_t kEcallDispatchAddr = 0x3FFFC400;
inline constexpr uint32_t kEcallWord = 0x00000073;
inline constexpr uint32_t kMretWord = 0x30200073;

namespace control_trap_detail {

// The mode register (entry 0), the pc's decomposition (1..8), its alignment check and the
// instruction word read at it (9..20).
template <class X>
ValU32Struct<ValOf<X>> fetch(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii,
                             const char* aligned_location, Layout l) {
  const ValOf<X> m = exec_Reg(x, ii.mode, l);
  const auto a = exec_AddrDecomposeBits(x, ii.pc, m, l + 1);
  x.eqz(a.low2, aligned_location);
  return exec_MemoryRead(x, cycle, a.addr, l + 9).data;
}

}  // namespace control_trap_detail

template <class X>
ArmOutput<X> exec_ControlUserECALL(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  const auto inst = control_trap_detail::fetch(x, cycle, ii, ORNIX_CONTROL_LOC(ControlUserECALL, 75), l);
  x.eqz(inst.high - x.konst(kEcallWord >> 16), ORNIX_CONTROL_LOC(ControlUserECALL, 77));
  x.eqz(inst.low - x.konst(kEcallWord & 0xFFFF), ORNIX_CONTROL_LOC(ControlUserECALL, 78));
  x.eqz(ii.state - x.konst(kInstructionState), ORNIX_CONTROL_LOC(ControlUserECALL, 79));
  x.eqz(ii.mode, ORNIX_CONTROL_LOC(ControlUserECALL, 80));
  const auto target = exec_MemoryRead(x, cycle, x.konst(kEcallDispatchAddr), l + 21).data;
  exec_MemoryWrite(x, cycle, x.konst(kMepcAddr), ii.pc, l + 33);
  return arm_output(x, target, x.konst(kInstructionState), x.konst(1));
}

template <class X>
ArmOutput<X> exec_ControlMRET(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  const auto inst = control_trap_detail::fetch(x, cycle, ii, ORNIX_CONTROL_LOC(ControlMRET, 89), l);
  x.eqz(inst.high - x.konst(kMretWord >> 16), ORNIX_CONTROL_LOC(ControlMRET, 91));
  x.eqz(inst.low - x.konst(kMretWord & 0xFFFF), ORNIX_CONTROL_LOC(ControlMRET, 92));
  x.eqz(ii.state - x.konst(kInstructionState), ORNIX_CONTROL_LOC(ControlMRET, 93));
  x.eqz(ii.mode - x.konst(1), ORNIX_CONTROL_LOC(ControlMRET, 94));
  const auto saved = exec_MemoryRead(x, cycle, x.konst(kMepcAddr), l + 21).data;
  const auto next = exec_NormalizeU32(x, {saved.low + x.konst(4), saved.high}, l + 33).value;
  return arm_output(x, next, x.konst(kInstructionState), x.konst(0));
}

}  // namespace ornix::circuit::rv32im_v2::components
