// The Control0 arm: the control cycles of a segment, one sub-step per minor (root and nonce
// load, resume, user ECALL, MRET, suspend, root store, lookup table, done). The sub-steps
// share sixteen memory-argument slots and forty lookup slots; after a sub-step returns, the
// arm writes 0 into the count cells of the slots it left unused (memory slots first).
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/control_root.h"
#include "circuit-rv32im/components/control_suspend.h"
#include "circuit-rv32im/components/control_table.h"
#include "circuit-rv32im/components/control_trap.h"

namespace ornix::circuit::rv32im_v2::components {

namespace control0_detail {

// A sub-step's first entry in the arm, the entry of its zero-fill slots and their counts.
struct SubStep {
  size_t first, fill, mem, lookup;
};
inline constexpr SubStep kSubSteps[8] = {
    {0, 80, 0, 40},      // load root and nonce
    {160, 290, 0, 32},   // resume
    {514, 45, 10, 35},   // user ECALL
    {679, 39, 12, 34},   // MRET
    {846, 291, 0, 32},   // suspend
    {1201, 96, 0, 32},   // store root
    {1361, 198, 16, 8},  // table
    {1655, 6, 16, 39},   // done
};
inline constexpr size_t kCycleTable = 1819;

}  // namespace control0_detail

template <class X>
ArmOutput<X> exec_Control0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace control0_detail;
  using V = ValOf<X>;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  auto sub = [&](size_t minor, auto step) {
    return [&, minor, step] {
      const SubStep& s = kSubSteps[minor];
      const ArmOutput<X> out = step(x, cycle, ii, l + s.first);
      zero_fill_slots(x, ORNIX_CONTROL_LOC(Control0, 197), l + s.first + s.fill, s.mem, s.lookup);
      std::array<V, 22> flat{out.newPc.low, out.newPc.high, out.newState, out.newMode};
      for (size_t i = 0; i < 18; ++i) flat[4 + i] = out.bigIntTopState[i];
      return flat;
    };
  };
  const auto r = mux(
      x, ii.minorOneHot,
      sub(0, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlLoadRootAndNonce(y, c, i, m); }),
      sub(1, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlResume(y, c, i, m); }),
      sub(2, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlUserECALL(y, c, i, m); }),
      sub(3, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlMRET(y, c, i, m); }),
      sub(4, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlSuspend(y, c, i, m); }),
      sub(5, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlStoreRoot(y, c, i, m); }),
      sub(6, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlTable(y, c, i, m); }),
      sub(7, [](X& y, const V& c, const auto& i, Layout m) { return exec_ControlDone(y, c, i, m); }));
  ArmOutput<X> out{{r[0], r[1]}, r[2], r[3], {}};
  for (size_t i = 0; i < 18; ++i) out.bigIntTopState[i] = r[4 + i];
  return out;
}

}  // namespace ornix::circuit::rv32im_v2::components
