// The lookup-table cycles that close the byte and half-word lookup arguments: each enters
// sixteen consecutive table values with the negated number of their uses, first the 256
// byte values (mode 0), then the 65536 half-word values (mode 1); the pc's low half is the
// offset of the cycle's first value. And the done cycles that fill the segment to its end.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/control_states.h"
#include "circuit-rv32im/components/globals.h"

namespace ornix::circuit::rv32im_v2::components {

namespace control_table_detail {

inline constexpr uint32_t kValuesPerCycle = 16;

// One table's sixteen entries at `values`, its last-cycle test at `last`, then zero counts
// on the other table's sixteen entries at `other`. Returns pc low, state and mode.
template <uint32_t kTable, class X>
std::array<ValOf<X>, 3> table_cycle(X& x, const ValOf<X>& off, const char* value_location,
                                    std::array<uint32_t, 3> last_result, std::array<uint32_t, 2> next_state_mode,
                                    Layout values, Layout last, Layout other) {
  using V = ValOf<X>;
  for (uint32_t i = 0; i < kValuesPerCycle; ++i) {
    const V v = off + x.konst(i);
    const Fp n = x.lookup_read(kTable, x.hint(v));
    const auto e = kTable == 16 ? exec_LookupArgU16(x, Fp() - n, x.hint(v), values + 2 * i)
                                : exec_LookupArgU8(x, Fp() - n, x.hint(v), values + 2 * i);
    x.eqz(e.value - v, value_location);
  }
  const V end = off + x.konst(kValuesPerCycle);
  const V is_last = exec_IsZero(x, end - x.konst(1u << kTable), last);
  const auto r = mux(
      x, std::array<V, 2>{is_last, x.konst(1) - is_last},
      [&] {
        return std::array<V, 3>{x.konst(last_result[0]), x.konst(last_result[1]), x.konst(last_result[2])};
      },
      [&] { return std::array<V, 3>{end, x.konst(next_state_mode[0]), x.konst(next_state_mode[1])}; });
  for (uint32_t i = 0; i < kValuesPerCycle; ++i)
    exec_ZeroCount(x, ORNIX_CONTROL_LOC(ControlTable, 151), other + 2 * i);
  return r;
}

}  // namespace control_table_detail

// Entries: the half-word entries 0..31, its last test 32, zero counts on the byte entries'
// columns 34..; the byte entries 66..97, its last test 98, zero counts 100..; the offset 132
// and the table selector 133.
template <class X>
ArmOutput<X> exec_ControlTable(X& x, const ValOf<X>& /*cycle*/, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace control_table_detail;
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(kTableState), ORNIX_CONTROL_LOC(ControlTable, 147));
  const V off = exec_Reg(x, ii.pc.low, l + 132);
  const V sel = exec_Reg(x, ii.mode, l + 133);
  const auto r = mux(
      x, std::array<V, 2>{sel, x.konst(1) - sel},
      [&] {
        return table_cycle<16>(x, off, ORNIX_CONTROL_LOC(ControlTable, 156), {0, kDoneState, 0}, {kTableState, 1}, l,
                               l + 32, l + 34);
      },
      [&] {
        return table_cycle<8>(x, off, ORNIX_CONTROL_LOC(ControlTable, 170), {0, kTableState, 1}, {kTableState, 0},
                              l + 66, l + 98, l + 100);
      });
  return arm_output(x, {r[0], x.konst(0)}, r[1], r[2]);
}

// Entries 0 and 1 unused; the end-state check's cycle entry 2, 3; entry 4 the same count
// column, zeroed on every later done cycle.
template <class X>
ArmOutput<X> exec_ControlDone(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using V = ValOf<X>;
  x.eqz(ii.state - x.konst(kDoneState), ORNIX_CONTROL_LOC(ControlDone, 183));
  const V one = x.konst(1);
  const V t = x.global(global_col::kTerminated);
  const V first = (one - t) * (one - ii.mode);
  mux(
      x, std::array<V, 2>{first, one - first},
      [&] { exec_IsCycle(x, cycle - x.global(global_col::kCycleThreshold), l + 2); },
      [&] { exec_ZeroCount(x, ORNIX_CONTROL_LOC(ControlDone, 186), l + 4); });
  return arm_output_const(x, 0, kDoneState, 1);
}

}  // namespace ornix::circuit::rv32im_v2::components
