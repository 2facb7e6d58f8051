// The values every component is written over, in both evaluation modes: a mode X provides
// X::Val (numeric Fp in witness mode, a symbolic value in constraint mode); words are two
// Vals, extension values four lanes. A component receives its part of a flat entry -> column
// table: its k-th declared register cell is entries[k].
#pragma once

#include <array>
#include <cstdint>

#include "common/fatal.h"
#include "core/fp.h"

namespace ornix::circuit::rv32im_v2::components {

using Layout = const uint16_t*;

template <class X>
using ValOf = typename X::Val;

// A 32-bit word as two halves, low first; a half may exceed 16 bits until normalized.
template <class V>
struct ValU32Struct {
  V low;
  V high;
};

// An extension value by its lanes c0 + c1 x + c2 x^2 + c3 x^3.
template <class V>
using ExtLanes = std::array<V, 4>;

// The lanes as one extension value where the mode keeps extension values whole (the recorded
// step program: one entry per value, so that a product is one step); otherwise the lanes.
// Applied where an extension value is made of cells or globals; the lane formulas of the
// extension helpers hold for either form.
template <class X>
ExtLanes<ValOf<X>> ext_whole(X& x, const ExtLanes<ValOf<X>>& lanes) {
  if constexpr (requires { x.ext_whole(lanes); })
    return x.ext_whole(lanes);
  else
    return lanes;
}

template <class V>
ExtLanes<V> ext_sub(const ExtLanes<V>& a, const ExtLanes<V>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}

inline constexpr uint32_t kMinusOne = Fp::kP - 1;

// The canonical integer of the field element that is the inverse of n.
constexpr uint32_t inverse_of(uint32_t n) { return Fp(n).inv().as_u32(); }

// The canonical integer of v (the words p and 2p read as 0).
inline uint32_t canonical(Fp v) { return v.as_u32(); }

// 1 when low <= mid < high as canonical integers, else 0; low above high is a broken invariant.
inline Fp inRange(Fp low, Fp mid, Fp high) {
  const uint32_t l = canonical(low), m = canonical(mid), h = canonical(high);
  if (l > h) fatal("low <= high");
  return Fp(l <= m && m < h ? 1u : 0u);
}

}  // namespace ornix::circuit::rv32im_v2::components
