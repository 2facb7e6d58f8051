// Points of y^2 = x^3 + b over a field F, generic over a curve tag that names F and b: G1 over
// Fq (b = 3) and G2 on the sextic twist over Fq2 (b = 3 / xi). Affine points carry a flag for
// the point at infinity; Jacobian points (x = X/Z^2, y = Y/Z^3) have Z = 0 there.
#pragma once

#include <cstdint>
#include <span>

namespace ornix::bn254 {

template <typename Curve>
struct Affine {
  using F = typename Curve::F;
  F x{}, y{};
  bool infinity = false;

  static Affine point_at_infinity() { return {F{}, F{}, true}; }
  bool on_curve() const { return infinity || y.square() == x.square() * x + Curve::b(); }
  Affine operator-() const { return {x, infinity ? y : -y, infinity}; }
  bool operator==(const Affine& o) const {
    if (infinity || o.infinity) return infinity == o.infinity;
    return x == o.x && y == o.y;
  }
};

template <typename Curve>
struct Jacobian {
  using F = typename Curve::F;
  F x{}, y{}, z{};

  static Jacobian point_at_infinity() { return {F::one(), F::one(), F::zero()}; }
  static Jacobian from(const Affine<Curve>& p) {
    if (p.infinity) return point_at_infinity();
    return {p.x, p.y, F::one()};
  }
  bool is_infinity() const { return z.is_zero(); }

  Jacobian dbl() const {
    if (is_infinity()) return *this;
    const F a = x.square();
    const F b = y.square();
    const F c = b.square();
    const F d = ((x + b).square() - a - c).dbl();
    const F e = a.dbl() + a;
    const F x3 = e.square() - d.dbl();
    return {x3, e * (d - x3) - c.dbl().dbl().dbl(), (y * z).dbl()};
  }

  Jacobian operator+(const Affine<Curve>& q) const {
    if (q.infinity) return *this;
    if (is_infinity()) return from(q);
    const F zz = z.square();
    const F h = q.x * zz - x;
    const F r = (q.y * z * zz - y).dbl();
    if (h.is_zero()) return r.is_zero() ? dbl() : point_at_infinity();
    const F hh = h.square();
    const F i = hh.dbl().dbl();
    const F j = h * i;
    const F v = x * i;
    const F x3 = r.square() - j - v.dbl();
    return {x3, r * (v - x3) - (y * j).dbl(), (z + h).square() - zz - hh};
  }

  Jacobian operator+(const Jacobian& q) const {
    if (q.is_infinity()) return *this;
    if (is_infinity()) return q;
    const F z1z1 = z.square();
    const F z2z2 = q.z.square();
    const F u1 = x * z2z2;
    const F s1 = y * q.z * z2z2;
    const F h = q.x * z1z1 - u1;
    const F r = (q.y * z * z1z1 - s1).dbl();
    if (h.is_zero()) return r.is_zero() ? dbl() : point_at_infinity();
    const F i = h.dbl().square();
    const F j = h * i;
    const F v = u1 * i;
    const F x3 = r.square() - j - v.dbl();
    return {x3, r * (v - x3) - (s1 * j).dbl(), ((z + q.z).square() - z1z1 - z2z2) * h};
  }

  Affine<Curve> to_affine() const {
    if (is_infinity()) return Affine<Curve>::point_at_infinity();
    const F zi = z.inv();
    const F zi2 = zi.square();
    return {x * zi2, y * zi2 * zi, false};
  }
};

// k P by double-and-add over the little-endian limbs of k.
template <typename Curve>
Jacobian<Curve> scalar_mul(const Affine<Curve>& p, std::span<const uint64_t> k) {
  Jacobian<Curve> acc = Jacobian<Curve>::point_at_infinity();
  for (size_t i = k.size() * 64; i-- > 0;) {
    acc = acc.dbl();
    if ((k[i / 64] >> (i % 64)) & 1) acc = acc + p;
  }
  return acc;
}

}  // namespace ornix::bn254
