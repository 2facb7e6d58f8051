// Arithmetic of the degree-4 extension (x^4 = -11) on lanes of either mode's values, for the
// Poseidon2 access check that the load cycles fold their memory differences into, and for the
// accumulation step.
#pragma once

#include <array>

#include "circuit-rv32im/components/values.h"
#include "core/fp_ext.h"

namespace ornix::circuit::rv32im_v2::components {

// The extension constant c0 (one constant where the mode keeps extension values whole).
template <class X>
ExtLanes<ValOf<X>> ext_konst(X& x, uint32_t c0) {
  if constexpr (requires { x.ext_konst(std::array<uint32_t, 4>{}); })
    return x.ext_konst(std::array<uint32_t, 4>{c0, 0, 0, 0});
  else
    return {x.konst(c0), x.konst(0), x.konst(0), x.konst(0)};
}

template <class V>
ExtLanes<V> ext_add(const ExtLanes<V>& a, const ExtLanes<V>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

template <class V>
ExtLanes<V> ext_scale(const ExtLanes<V>& a, const V& s) {
  return {a[0] * s, a[1] * s, a[2] * s, a[3] * s};
}

template <class X>
ExtLanes<ValOf<X>> ext_mul(X& x, const ExtLanes<ValOf<X>>& a, const ExtLanes<ValOf<X>>& b) {
  const ValOf<X> nb = x.konst(Fp::kP - 11);
  return {a[0] * b[0] + nb * (a[1] * b[3] + a[2] * b[2] + a[3] * b[1]),
          a[0] * b[1] + a[1] * b[0] + nb * (a[2] * b[3] + a[3] * b[2]),
          a[0] * b[2] + a[1] * b[1] + a[2] * b[0] + nb * (a[3] * b[3]),
          a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0]};
}

// The witness values of the lanes as one extension element.
template <class X>
FpExt ext_hint(X& x, const ExtLanes<ValOf<X>>& a) {
  return FpExt(x.hint(a[0]), x.hint(a[1]), x.hint(a[2]), x.hint(a[3]));
}

}  // namespace ornix::circuit::rv32im_v2::components
