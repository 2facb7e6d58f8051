// The ECall0 arm: every cycle of a machine-mode environment call (the ECALL itself, then the
// terminate, host read and host write cycles). The minors share eight memory-argument and
// twelve lookup slots; after its component the chosen minor writes 0 into the count cells of
// the slots it leaves unused. Three output registers carry a host read's position to the next
// cycle; the pc moves past the ECALL only once the call is done or handed to an accelerator.
#pragma once

#include <array>

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/ecall.h"

namespace ornix::circuit::rv32im_v2::components {

namespace ecall0_detail {

#define ORNIX_ECALL0_LOC(LINE) "ECall0(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:" #LINE ")"
#define ORNIX_ILLEGAL_ECALL_LOC(LINE)                                                                 \
  "loc(callsite( IllegalECall ( qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal :20:6) at  ECall0 ( " \
  "qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal :" #LINE ":18)))"

inline constexpr size_t kCycleTable = 3, kPc = 7, kNextStateTests = 654, kNextPc = 664;

// A minor's first entry, its own extent, and its spare memory-argument and lookup slots.
struct Minor {
  size_t first, own, mem, lookup;
};
inline constexpr Minor kMinors[8] = {
    {79, 30, 4, 10},  {149, 24, 4, 10}, {213, 74, 0, 4}, {295, 52, 0, 6},
    {359, 50, 4, 5},  {439, 75, 0, 6},  {526, 0, 8, 12}, {590, 0, 8, 12},
};
// The next states after which the pc moves past the ECALL.
inline constexpr std::array<uint32_t, 5> kAdvancingStates = {4, 48, 16, 32, 40};

template <class V>
std::array<V, 4> flat(const ECallOutputStruct<V>& o) {
  return {o.state, o.s0, o.s1, o.s2};
}

}  // namespace ecall0_detail

template <class X>
ArmOutput<X> exec_ECall0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace ecall0_detail;
  using V = ValOf<X>;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  const auto pc = exec_AddrDecomposeBits(x, ii.pc, ii.mode, l + kPc);
  x.eqz(pc.low2, ORNIX_ECALL0_LOC(203));
  auto minor = [&](size_t k, auto body) {
    return [&, k, body] {
      const Minor& m = kMinors[k];
      const std::array<V, 4> out = body(l + m.first);
      zero_fill_slots(x, ORNIX_ECALL0_LOC(204), l + m.first + m.own, m.mem, m.lookup);
      return out;
    };
  };
  auto illegal = [&](const char* location) {
    return [&x, location](Layout) {
      illegal_minor(x, location);
      const V zero = x.konst(0);
      return std::array<V, 4>{zero, zero, zero, zero};
    };
  };
  const auto r = mux(
      x, ii.minorOneHot,
      minor(0, [&](Layout a) { return flat(exec_MachineECall(x, cycle, ii, pc.addr, a)); }),
      minor(1, [&](Layout a) { return flat(exec_ECallTerminate(x, cycle, ii, a)); }),
      minor(2, [&](Layout a) { return flat(exec_ECallHostReadSetup(x, cycle, ii, a)); }),
      minor(3, [&](Layout a) { return flat(exec_ECallHostWrite(x, cycle, ii, a)); }),
      minor(4,
            [&](Layout a) {
              const V p = back_Reg(x, 1, l + 0), o = back_Reg(x, 1, l + 1), left = back_Reg(x, 1, l + 2);
              return flat(exec_ECallHostReadBytes(x, cycle, ii, p, o, left, a));
            }),
      minor(5,
            [&](Layout a) {
              const V p = back_Reg(x, 1, l + 0), left = back_Reg(x, 1, l + 2);
              return flat(exec_ECallHostReadWords(x, cycle, ii, p, left, a));
            }),
      minor(6, illegal(ORNIX_ILLEGAL_ECALL_LOC(211))), minor(7, illegal(ORNIX_ILLEGAL_ECALL_LOC(212))));
  for (size_t i = 0; i < 3; ++i) exec_Reg(x, r[1 + i], l + i);
  V advance = x.konst(0);
  for (size_t i = 0; i < kAdvancingStates.size(); ++i)
    advance = advance + exec_IsZero(x, r[0] - x.konst(kAdvancingStates[i]), l + kNextStateTests + 2 * i);
  const auto next = exec_NormalizeU32(x, {ii.pc.low + x.konst(4) * advance, ii.pc.high}, l + kNextPc).value;
  return arm_output(x, next, r[0], x.konst(1));
}

#undef ORNIX_ILLEGAL_ECALL_LOC
#undef ORNIX_ECALL0_LOC

}  // namespace ornix::circuit::rv32im_v2::components
