// Extension-field arithmetic on lanes, for the accumulation written once over both modes:
// numeric lanes in witness mode, symbolic lanes in constraint mode. x^4 = -11. The sum and
// the product are the components' (poseidon_ext.h).
#pragma once

#include "circuit-rv32im/components/poseidon_ext.h"
#include "circuit-rv32im/components/values.h"
#include "core/fp_ext.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
using ExtOf = ExtLanes<ValOf<X>>;


// A base value times an extension value: every lane times v.
template <class V>
ExtLanes<V> ext_scale(const V& v, const ExtLanes<V>& a) {
  return {v * a[0], v * a[1], v * a[2], v * a[3]};
}

// The constant c times an extension value: one extension product where the mode keeps
// extension values whole, else every lane times c.
template <class X>
ExtOf<X> ext_scale_konst(X& x, uint32_t c, const ExtOf<X>& a) {
  if constexpr (requires { x.ext_konst(std::array<uint32_t, 4>{}); })
    return ext_mul(x, ext_konst(x, c), a);
  else
    return ext_scale(x.konst(c), a);
}

// Adds the base value v to lane 0.
template <class V>
ExtLanes<V> ext_add_base(const ExtLanes<V>& a, const V& v) {
  return {a[0] + v, a[1], a[2], a[3]};
}

inline FpExt to_fp_ext(const ExtLanes<Fp>& a) { return FpExt(a[0], a[1], a[2], a[3]); }
inline ExtLanes<Fp> to_lanes(const FpExt& a) { return {a[0], a[1], a[2], a[3]}; }

}  // namespace ornix::circuit::rv32im_v2::components
