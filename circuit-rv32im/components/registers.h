// Register cells: a nondeterministic register writes its cell once and reads it back; a
// checked register also proves that the cell holds the value it was given. Back readers load
// a component's cells at a back distance and check nothing.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/components/values.h"

namespace ornix::circuit::rv32im_v2::components {

inline constexpr const char* kRegLoc = "Reg(<preamble>:6)";
inline constexpr const char* kExtRegLoc = "loc(callsite( builtin EqzExt  at  ExtReg ( <preamble> :13:11)))";

template <class X>
ValOf<X> exec_NondetReg(X& x, Fp value, Layout l) {
  return x.nondet(l[0], value);
}

// Checked: value - cell.
template <class X>
ValOf<X> exec_Reg(X& x, const ValOf<X>& v, Layout l) {
  const ValOf<X> r = exec_NondetReg(x, x.hint(v), l);
  x.eqz(v - r, kRegLoc);
  return r;
}

template <class X>
ExtLanes<ValOf<X>> exec_NondetExtReg(X& x, const ExtLanes<Fp>& value, Layout l) {
  if constexpr (X::kWitness) {  // the four lanes are stored before any is read back
    for (uint16_t i = 0; i < 4; ++i) x.nondet(l[0] + i, value[i]);
  }
  ExtLanes<ValOf<X>> r;
  for (uint16_t i = 0; i < 4; ++i) r[i] = x.cell(l[0] + i, 0);
  return ext_whole(x, r);
}

// Checked lane by lane in witness mode, as one extension term in constraint mode: cell - value.
template <class X>
ExtLanes<ValOf<X>> exec_ExtReg(X& x, const ExtLanes<ValOf<X>>& v, Layout l) {
  const ExtLanes<ValOf<X>> r =
      exec_NondetExtReg(x, ExtLanes<Fp>{x.hint(v[0]), x.hint(v[1]), x.hint(v[2]), x.hint(v[3])}, l);
  x.eqz_ext(ext_sub(r, v), kExtRegLoc);
  return r;
}

// Eight words, each as its low half at entry 2i and its high half at 2i + 1.
template <class X>
std::array<ValU32Struct<ValOf<X>>, 8> exec_DigestReg(X& x, const std::array<ValU32Struct<ValOf<X>>, 8>& words,
                                                     Layout l) {
  std::array<ValU32Struct<ValOf<X>>, 8> out;
  for (size_t i = 0; i < 8; ++i) {
    out[i].low = exec_Reg(x, words[i].low, l + 2 * i);
    out[i].high = exec_Reg(x, words[i].high, l + 2 * i + 1);
  }
  return out;
}

// Back readers.
template <class X>
ValOf<X> back_Reg(X& x, uint64_t back, Layout l) {
  return x.cell(l[0], back);
}

template <class X>
ExtLanes<ValOf<X>> back_ExtReg(X& x, uint64_t back, Layout l) {
  ExtLanes<ValOf<X>> r;
  for (uint16_t i = 0; i < 4; ++i) r[i] = x.cell(l[0] + i, back);
  return ext_whole(x, r);
}

template <class X>
std::array<ValU32Struct<ValOf<X>>, 8> back_ValU32x8(X& x, uint64_t back, Layout l) {
  std::array<ValU32Struct<ValOf<X>>, 8> out;
  for (size_t i = 0; i < 8; ++i) out[i] = {x.cell(l[2 * i], back), x.cell(l[2 * i + 1], back)};
  return out;
}

template <class X, size_t N>
std::array<ValOf<X>, N> back_Regs(X& x, uint64_t back, Layout l) {
  std::array<ValOf<X>, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = x.cell(l[i], back);
  return out;
}

}  // namespace ornix::circuit::rv32im_v2::components
