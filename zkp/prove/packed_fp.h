// W base-field values side by side, one per row of a tile: the value type with which the
// prover evaluates constraint code over consecutive rows at once, so that each column read
// is a contiguous run instead of one cell.
#pragma once

#include <array>
#include <cstddef>

#include "core/fp.h"

namespace ornix {

template <size_t W>
struct PackedFp {
  std::array<Fp, W> v;

  static PackedFp splat(Fp x) {
    PackedFp p;
    p.v.fill(x);
    return p;
  }
  Fp operator[](size_t i) const { return v[i]; }
};

template <size_t W>
inline PackedFp<W> operator+(const PackedFp<W>& a, const PackedFp<W>& b) {
  PackedFp<W> r;
  for (size_t i = 0; i < W; ++i) r.v[i] = a.v[i] + b.v[i];
  return r;
}
template <size_t W>
inline PackedFp<W> operator-(const PackedFp<W>& a, const PackedFp<W>& b) {
  PackedFp<W> r;
  for (size_t i = 0; i < W; ++i) r.v[i] = a.v[i] - b.v[i];
  return r;
}
template <size_t W>
inline PackedFp<W> operator*(const PackedFp<W>& a, const PackedFp<W>& b) {
  PackedFp<W> r;
  for (size_t i = 0; i < W; ++i) r.v[i] = a.v[i] * b.v[i];
  return r;
}

}  // namespace ornix
