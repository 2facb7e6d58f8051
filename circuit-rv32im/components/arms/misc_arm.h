// The skeleton the three Misc arms share. Entries: the write-back (normalization of the rd
// value and of the next pc, then WriteRd) at 0, the cycle table at 27, the instruction input
// at 31, the argument table of the five shared u16 slots at 146 (never written), then the
// eight minor layouts. A minor is a callable (RegInputStruct, its layout) -> InstResult that
// also fills the slots it leaves unused.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/components/arms/arm_contract.h"

namespace ornix::circuit::rv32im_v2::components {

namespace misc_arm_detail {

inline constexpr size_t kWriteBack = 0, kCycleTable = 27, kInput = 31;

template <class V>
std::array<V, 5> flat(const InstResult<V>& r) {
  return {r.writeRd, r.rdValue.low, r.rdValue.high, r.newPc.low, r.newPc.high};
}

}  // namespace misc_arm_detail

// A minor arm at `entry` of the arm: runs `op`, then writes 0 into the count cells `fill`
// (entries of the minor layout).
template <class X, class Op>
auto misc_minor(X& x, const RegInputStruct<ValOf<X>>& in, Layout arm, size_t entry, const char* fill_location,
                FillList fill, Op op) {
  return minor_arm(x, fill_location, arm + entry, fill, [&in, op](Layout m) { return misc_arm_detail::flat(op(in, m)); });
}

template <class X, class... Minors>
ArmOutput<X> misc_arm(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l,
                      const RegInputStruct<ValOf<X>>& in, Minors&&... minors) {
  const auto r = mux(x, ii.minorOneHot, std::forward<Minors>(minors)...);
  const InstResult<ValOf<X>> res{r[0], {r[1], r[2]}, {r[3], r[4]}};
  return exec_NormalizeAndWriteRd(x, cycle, in, res, l + misc_arm_detail::kWriteBack);
}

// The input part of a Misc arm: the cycle table, then the instruction input.
template <class X>
RegInputStruct<ValOf<X>> misc_input(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  exec_DoCycleTable(x, cycle, l + misc_arm_detail::kCycleTable);
  return exec_MiscInput(x, cycle, ii, l + misc_arm_detail::kInput);
}

// Instruction results formed in the arm.
template <class X>
InstResult<ValOf<X>> write_result(X& x, const ValU32Struct<ValOf<X>>& rd, const ValU32Struct<ValOf<X>>& pc) {
  return {x.konst(1), rd, pc};
}
template <class X>
ValU32Struct<ValOf<X>> pc_plus4(X& x, const RegInputStruct<ValOf<X>>& in) {
  return {in.ii.pc.low + x.konst(4), in.ii.pc.high};
}
template <class V>
ValU32Struct<V> add_halves(const ValU32Struct<V>& a, const ValU32Struct<V>& b) {
  return {a.low + b.low, a.high + b.high};
}

}  // namespace ornix::circuit::rv32im_v2::components
