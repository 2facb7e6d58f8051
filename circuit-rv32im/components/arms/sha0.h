// The Sha0 arm: the SHA-256 accelerator's cycles (states 32 to 39), one phase per minor: the
// ecall, the state load, the data rounds, the expansion rounds and the state store; minors 5
// to 7 are invalid. Each phase reads the states of earlier rows from the record columns and
// writes its own; the five shared memory-transaction slots it leaves unused get count 0.
#pragma once

#include "circuit-rv32im/components/arms/accel_arm.h"
#include "circuit-rv32im/components/sha.h"

namespace ornix::circuit::rv32im_v2::components {

namespace sha0_detail {

inline constexpr size_t kCycleTable = 0, kPrevious = 4, kAfter = 167, kSlots = 5;

// A phase's first entry, its component's extent and the shared slots it uses (from slot 1).
struct Phase {
  size_t first, own, used;
};
inline constexpr Phase kPhases[8] = {{270, 163, 5},  {433, 155, 4}, {600, 237, 2},  {873, 231, 1},
                                     {1152, 207, 2}, {1395, 103, 0}, {1558, 103, 0}, {1721, 103, 0}};

#define ORNIX_SHA0_LOC(LINE) "Sha0(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:" #LINE ")"

}  // namespace sha0_detail

template <class X>
ArmOutput<X> exec_Sha0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace sha0_detail;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  x.eqz(ii.state - (ii.minor + x.konst(32)), ORNIX_SHA0_LOC(226));
  auto back = [&](uint64_t n) { return back_ShaState(x, n, l + kPrevious); };
  auto phase = [&](size_t k, auto body) {
    return [&, k, body] {
      const Phase& p = kPhases[k];
      body(l + p.first);
      // Whole transaction slots: the two entry counts of each, then the order lookups.
      const size_t free = kSlots - p.used;
      zero_fill_slots(x, ORNIX_SHA0_LOC(228), l + p.first + p.own, 2 * free, free);
    };
  };
  auto invalid = [&](Layout a) { invalid_sha_minor(x, a); };
  mux(
      x, ii.minorOneHot, phase(0, [&](Layout a) { exec_ShaEcall(x, cycle, a); }),
      phase(1, [&](Layout a) { exec_ShaLoadState(x, cycle, back(1), a); }),
      phase(2, [&](Layout a) { exec_ShaLoadData(x, cycle, back(1), back(2), back(3), back(4), a); }),
      phase(3,
            [&](Layout a) {
              exec_ShaExpandRound(x, cycle, back(1), back(2), back(3), back(4), back(7), back(15), back(16), a);
            }),
      phase(4, [&](Layout a) { exec_ShaStoreState(x, cycle, back(1), back(4), back(68), a); }), phase(5, invalid),
      phase(6, invalid), phase(7, invalid));
  const auto s = back_ShaState(x, 0, l + kAfter);
  return arm_output(x, ii.pc, s.nextState, ii.mode);
}

#undef ORNIX_SHA0_LOC

}  // namespace ornix::circuit::rv32im_v2::components
