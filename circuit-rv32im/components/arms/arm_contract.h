// What the thirteen major arms of the Top step share. Every arm has the shape
//
//   template <class X>
//   InstOutputBaseStruct<ValOf<X>> exec_<Arm>(X& x, const ValOf<X>& cycle,
//                                              const InstInputStruct<ValOf<X>>& ii, Layout l);
//
// where `l` is the arm's first entry of the Top layout table (kTopLayout + k<Arm>LayoutFirst),
// `cycle` the cycle register of the row and `ii` the cycle's instruction input. The arms that
// use the global buffer reach it through x.global / x.global_nondet. An arm begins with its
// cycle-table entries, runs the one minor arm whose selector is set, writes 0 into the count
// cells of the shared argument slots that this minor leaves unused, and returns the next pc,
// state and mode.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "circuit-rv32im/components/write_rd.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
using ArmOutput = InstOutputBaseStruct<ValOf<X>>;

// The result of a control or accelerator step: the given pc, state and mode, and 0 in the
// big-integer values.
template <class X>
ArmOutput<X> arm_output(X& x, const ValU32Struct<ValOf<X>>& pc, const ValOf<X>& state, const ValOf<X>& mode) {
  ArmOutput<X> out{pc, state, mode, {}};
  out.bigIntTopState.fill(x.konst(0));
  return out;
}
template <class X>
ArmOutput<X> arm_output_const(X& x, uint32_t pc, uint32_t state, uint32_t mode) {
  return arm_output(x, {x.konst(pc & 0xFFFF), x.konst(pc >> 16)}, x.konst(state), x.konst(mode));
}

// The result of an ordinary instruction cycle: the next pc, state 48, the mode kept.
template <class X>
ArmOutput<X> instruction_output(X& x, const ValU32Struct<ValOf<X>>& pc, const InstInputStruct<ValOf<X>>& ii) {
  return arm_output(x, pc, x.konst(kInstructionState), ii.mode);
}

// pc + 4, normalized (the carry out of bit 31 is dropped).
template <class X>
ValU32Struct<ValOf<X>> next_pc(X& x, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  return exec_NormalizeU32(x, {ii.pc.low + x.konst(4), ii.pc.high}, l).value;
}

// Zero fill of the argument entries a minor arm leaves unused: 0 into each listed count cell.
template <class X>
void zero_fill(X& x, const char* location, Layout l, std::initializer_list<size_t> count_entries) {
  for (size_t e : count_entries) exec_ZeroCount(x, location, l + e);
}

// The count entries a minor arm zero-fills, within its own layout.
struct FillList {
  std::array<size_t, 5> entries{};
  size_t size = 0;
  FillList(std::initializer_list<size_t> list) {
    for (size_t e : list) entries[size++] = e;
  }
};

// A minor arm of a mux: runs `op` on the minor's layout, then zero-fills `fill`.
template <class X, class Op>
auto minor_arm(X& x, const char* location, Layout minor, FillList fill, Op op) {
  return [&x, location, minor, fill, op] {
    auto r = op(minor);
    for (size_t i = 0; i < fill.size; ++i) exec_ZeroCount(x, location, minor + fill.entries[i]);
    return r;
  };
}

// The same over appended slots: `mem` memory-argument slots of five entries, then `lookup`
// lookup slots of two, each with its count first.
template <class X>
void zero_fill_slots(X& x, const char* location, Layout l, size_t mem, size_t lookup) {
  for (size_t i = 0; i < mem; ++i) exec_ZeroCount(x, location, l + 5 * i);
  for (size_t j = 0; j < lookup; ++j) exec_ZeroCount(x, location, l + 5 * mem + 2 * j);
}

// A minor the group does not implement: a check of a constant that is never 0.
template <class X>
void illegal_minor(X& x, const char* location) {
  x.eqz(x.konst(kMinusOne), location);
}

// The four values the Top step writes back: pc halves, state, mode.
template <class X>
std::array<ValOf<X>, 4> written_output(const ArmOutput<X>& out) {
  return {out.newPc.low, out.newPc.high, out.newState, out.newMode};
}

}  // namespace ornix::circuit::rv32im_v2::components
