// The Poseidon0 arm: the Poseidon2 accelerator's memory cycles (states 16 to 23): the entry,
// the state load, the input loads, two invalid minors, the digest, the paging row and the
// state store. The minors share eight memory transactions with their order checks and
// u16 and u8 lookups; a minor writes 0 into the count cells of the slots it leaves unused.
#pragma once

#include "circuit-rv32im/components/arms/accel_arm.h"
#include "circuit-rv32im/components/poseidon.h"

namespace ornix::circuit::rv32im_v2::components {

namespace poseidon0_detail {

inline constexpr size_t kPrevious = 4, kAfter = 188, kInvalidRecordAndPad = 36 + 156;

// A minor's first entry, its component's extent and its spare memory-argument and lookup slots.
struct Minor {
  size_t first, own, mem, lookup;
};
inline constexpr Minor kMinors[8] = {
    {224, 212, 8, 30},  {536, 132, 0, 26},  {720, 1308, 0, 26}, {2080, kInvalidRecordAndPad, 16, 34},
    {2420, kInvalidRecordAndPad, 16, 34}, {2760, 417, 0, 2}, {3181, 277, 16, 30}, {3598, 220, 0, 2},
};

}  // namespace poseidon0_detail

template <class X>
ArmOutput<X> exec_Poseidon0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace poseidon0_detail;
  exec_DoCycleTable(x, cycle, l);
  x.eqz(ii.state - (ii.minor + x.konst(16)), "Poseidon0(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:470)");
  auto prev = [&] { return back_PoseidonState(x, 1, l + kPrevious); };
  auto minor = [&](size_t k, auto body) {
    return [&, k, body] {
      const Minor& m = kMinors[k];
      body(l + m.first);
      zero_fill_slots(x, "Poseidon0(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:472)", l + m.first + m.own, m.mem,
                      m.lookup);
    };
  };
  mux(
      x, ii.minorOneHot, minor(0, [&](Layout a) { exec_PoseidonEntry(x, cycle, ii.pc, ii.mode, a); }),
      minor(1, [&](Layout a) { exec_Poseidon0NextState(x, cycle, prev(), a); }),
      minor(2, [&](Layout a) { exec_PoseidonLoadIn(x, cycle, prev(), a); }),
      minor(3, [&](Layout a) { invalid_poseidon_minor(x, a); }),
      minor(4, [&](Layout a) { invalid_poseidon_minor(x, a); }),
      minor(5, [&](Layout a) { exec_PoseidonDoOut(x, cycle, prev(), a); }),
      minor(6, [&](Layout a) { exec_PoseidonPaging(x, cycle, ii.mode, prev(), a); }),
      minor(7, [&](Layout a) { exec_Poseidon0WriteOut(x, cycle, prev(), a); }));
  return poseidon_arm_output(x, ii, back_PoseidonState(x, 0, l + kAfter));
}

}  // namespace ornix::circuit::rv32im_v2::components
