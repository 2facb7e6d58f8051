#include "groth16/bn254/fq12.h"

#include <array>

namespace ornix::bn254 {
namespace {

// gamma[k] = xi^(k (q - 1) / 6): the Frobenius of w^k is gamma[k] w^k.
std::array<Fq2, 6> frobenius_coefficients() {
  Limbs e = Fq::kModulus;
  e[0] -= 1;  // q - 1, then divided by 6 (q = 1 mod 6)
  unsigned __int128 rem = 0;
  for (int i = 3; i >= 0; --i) {
    const unsigned __int128 cur = (rem << 64) | e[i];
    e[i] = static_cast<uint64_t>(cur / 6);
    rem = cur % 6;
  }
  std::array<Fq2, 6> g;
  g[0] = Fq2::one();
  g[1] = kXi.pow(e);
  for (int k = 2; k < 6; ++k) g[k] = g[k - 1] * g[1];
  return g;
}

const std::array<Fq2, 6>& gamma() {
  static const std::array<Fq2, 6> g = frobenius_coefficients();
  return g;
}

}  // namespace

Fq12 Fq12::operator*(const Fq12& b) const {
  const Fq6 t0 = c0 * b.c0;
  const Fq6 t1 = c1 * b.c1;
  return {t0 + t1.mul_by_v(), (c0 + c1) * (b.c0 + b.c1) - t0 - t1};
}

Fq12 Fq12::square() const {
  const Fq6 ab = c0 * c1;
  return {(c0 + c1) * (c0 + c1.mul_by_v()) - ab - ab.mul_by_v(), ab + ab};
}

Fq12 Fq12::cyclotomic_square() const {
  // Seen as A + B w + C w^2 over Fq4 = Fq2[s] / (s^2 - xi) with s = w^3, where
  // A = (c0.c0, c1.c1), B = (c1.c0, c0.c2), C = (c0.c1, c1.c2), the square is
  // (3 A^2 - 2 conj(A)) + (3 s C^2 + 2 conj(B)) w + (3 B^2 - 2 conj(C)) w^2.
  struct Fq4 {
    Fq2 x0, x1;
  };
  auto sq = [](const Fq2& x0, const Fq2& x1) {
    const Fq2 t0 = x0.square(), t1 = x1.square();
    return Fq4{t0 + t1.mul_by_xi(), (x0 + x1).square() - t0 - t1};
  };
  const Fq4 a = sq(c0.c0, c1.c1), b = sq(c1.c0, c0.c2), c = sq(c0.c1, c1.c2);
  auto three_minus_two = [](const Fq2& three, const Fq2& two) { return (three - two).dbl() + three; };  // 3x - 2y
  auto three_plus_two = [](const Fq2& three, const Fq2& two) { return (three + two).dbl() + three; };   // 3x + 2y
  // A' = 3 A^2 - 2 conj(A): conj flips the sign of the s part.
  const Fq2 a0 = three_minus_two(a.x0, c0.c0), a1 = three_plus_two(a.x1, c1.c1);
  // B' = 3 s C^2 + 2 conj(B): s (x0 + x1 s) = xi x1 + x0 s.
  const Fq2 b0 = three_plus_two(c.x1.mul_by_xi(), c1.c0), b1 = three_minus_two(c.x0, c0.c2);
  // C' = 3 B^2 - 2 conj(C).
  const Fq2 e0 = three_minus_two(b.x0, c0.c1), e1 = three_plus_two(b.x1, c1.c2);
  return {{a0, e0, b1}, {b0, a1, e1}};
}

Fq12 Fq12::inv() const {
  const Fq6 n = (c0.square() - c1.square().mul_by_v()).inv();
  return {c0 * n, -(c1 * n)};
}

Fq12 Fq12::frobenius() const {
  // c0 holds the coefficients of w^0, w^2, w^4; c1 those of w^1, w^3, w^5.
  const auto& g = gamma();
  return {{c0.c0.conj(), c0.c1.conj() * g[2], c0.c2.conj() * g[4]},
          {c1.c0.conj() * g[1], c1.c1.conj() * g[3], c1.c2.conj() * g[5]}};
}

Fq12 Fq12::mul_by_line(const Fq2& a0, const Fq2& b0, const Fq2& b1) const {
  // (c0 + c1 w)(A + B w) with A = a0 and B = b0 + b1 v, by Karatsuba over w.
  const Fq6 t0 = c0 * a0;
  const Fq6 t1 = c1.mul_by_01(b0, b1);
  return {t0 + t1.mul_by_v(), (c0 + c1).mul_by_01(a0 + b0, b1) - t0 - t1};
}

}  // namespace ornix::bn254
