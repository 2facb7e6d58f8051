#include "groth16/bn254/pairing.h"

#include <array>

namespace ornix::bn254 {
namespace {

// The loop count 6x + 2 in non-adjacent form, least significant digit first.
constexpr size_t kLoopDigits = 66;
constexpr std::array<int8_t, kLoopDigits> loop_naf() {
  std::array<int8_t, kLoopDigits> d{};
  unsigned __int128 s = static_cast<unsigned __int128>(kCurveX) * 6 + 2;
  for (size_t i = 0; s != 0; ++i) {
    if (s & 1) {
      d[i] = (s & 3) == 3 ? -1 : 1;
      s = d[i] == 1 ? s - 1 : s + 1;
    }
    s >>= 1;
  }
  return d;
}
constexpr std::array<int8_t, kLoopDigits> kNaf = loop_naf();
constexpr size_t top_digit() {
  size_t t = kLoopDigits - 1;
  while (kNaf[t] == 0) --t;
  return t;
}
constexpr size_t kTop = top_digit();

// T = 2T in Jacobian coordinates with the tangent line at T.
LineCoefficients doubling_step(G2Jacobian& t) {
  const Fq2 zz = t.z.square();
  const Fq2 a = t.x.square();
  const Fq2 b = t.y.square();
  const Fq2 c = b.square();
  const Fq2 d = ((t.x + b).square() - a - c).dbl();
  const Fq2 e = a.dbl() + a;
  const Fq2 x3 = e.square() - d.dbl();
  const Fq2 z3 = (t.y * t.z).dbl();
  const LineCoefficients line{z3 * zz, -(e * zz), e * t.x - b.dbl()};
  t = {x3, e * (d - x3) - c.dbl().dbl().dbl(), z3};
  return line;
}

// T = T + Q (Q affine, T not +-Q) with the line through T and Q.
LineCoefficients addition_step(G2Jacobian& t, const G2Affine& q) {
  const Fq2 zz = t.z.square();
  const Fq2 h = q.x * zz - t.x;
  const Fq2 r = q.y * t.z * zz - t.y;
  const Fq2 hh = h.square();
  const Fq2 hhh = h * hh;
  const Fq2 v = t.x * hh;
  const Fq2 x3 = r.square() - hhh - v.dbl();
  const Fq2 z3 = t.z * h;
  const LineCoefficients line{z3, -r, r * q.x - z3 * q.y};
  t = {x3, r * (v - x3) - t.y * hhh, z3};
  return line;
}

// The q-power Frobenius carried to the twist: (x, y) -> (conj(x) xi^((q-1)/3), conj(y) xi^((q-1)/2)).
G2Affine twist_frobenius(const G2Affine& p) {
  static const std::pair<Fq2, Fq2> k = [] {
    const Fq12 w = {Fq6::zero(), Fq6::one()};  // w, whose Frobenius is xi^((q-1)/6) w
    const Fq2 g1 = w.frobenius().c1.c0;
    const Fq2 g2 = g1.square();
    return std::pair{g2, g2 * g1};
  }();
  return {p.x.conj() * k.first, p.y.conj() * k.second, false};
}

// f^x for f in the cyclotomic subgroup.
Fq12 exp_by_x(const Fq12& f) {
  Fq12 r = f;
  for (int i = 62; i-- > 0;) {
    r = r.cyclotomic_square();
    if ((kCurveX >> i) & 1) r *= f;
  }
  return r;
}

}  // namespace

G2Prepared G2Prepared::from(const G2Affine& q) {
  G2Prepared out;
  if (q.infinity) {
    out.infinity = true;
    return out;
  }
  const G2Affine neg_q = -q;
  G2Jacobian t = G2Jacobian::from(q);
  for (size_t i = kTop; i-- > 0;) {
    out.lines.push_back(doubling_step(t));
    if (kNaf[i] == 1) out.lines.push_back(addition_step(t, q));
    if (kNaf[i] == -1) out.lines.push_back(addition_step(t, neg_q));
  }
  const G2Affine q1 = twist_frobenius(q);
  const G2Affine q2 = -twist_frobenius(q1);
  out.lines.push_back(addition_step(t, q1));
  out.lines.push_back(addition_step(t, q2));
  return out;
}

Fq12 multi_miller_loop(std::span<const MillerPair> pairs) {
  struct Active {
    Fq x, y;
    const LineCoefficients* line;
  };
  std::array<Active, 8> small;
  std::vector<Active> large;
  Active* active = small.data();
  if (pairs.size() > small.size()) {
    large.resize(pairs.size());
    active = large.data();
  }
  size_t n = 0;
  for (const MillerPair& pair : pairs)
    if (!pair.p->infinity && !pair.q->infinity) active[n++] = {pair.p->x, pair.p->y, pair.q->lines.data()};

  auto apply = [&](Fq12& f) {
    for (size_t j = 0; j < n; ++j) {
      const LineCoefficients& l = *active[j].line++;
      f = f.mul_by_line(l.a * active[j].y, l.b * active[j].x, l.c);
    }
  };
  Fq12 f = Fq12::one();
  for (size_t i = kTop; i-- > 0;) {
    if (i + 1 != kTop) f = f.square();
    apply(f);
    if (kNaf[i] != 0) apply(f);
  }
  apply(f);
  apply(f);
  return f;
}

std::optional<Fq12> final_exponentiation(const Fq12& f) {
  if (f.is_zero()) return std::nullopt;
  // Easy part: f^((q^6 - 1)(q^2 + 1)); the result has norm one, so conj is its inverse.
  Fq12 t = f.conj() * f.inv();
  t = t.frobenius().frobenius() * t;

  // Hard part: t^((q^4 - q^2 + 1) / r) written in base q with coefficients in x.
  const Fq12 fx = exp_by_x(t);
  const Fq12 fx2 = exp_by_x(fx);
  const Fq12 fx3 = exp_by_x(fx2);
  const Fq12 fp = t.frobenius();
  const Fq12 fp2 = fp.frobenius();
  const Fq12 fp3 = fp2.frobenius();
  const Fq12 y0 = fp * fp2 * fp3;
  const Fq12 y1 = t.conj();
  const Fq12 y2 = fx2.frobenius().frobenius();
  const Fq12 y3 = fx.frobenius().conj();
  const Fq12 y4 = (fx * fx2.frobenius()).conj();
  const Fq12 y5 = fx2.conj();
  const Fq12 y6 = (fx3 * fx3.frobenius()).conj();
  Fq12 t0 = y6.square() * y4 * y5;
  Fq12 t1 = y3 * y5 * t0;
  t0 = t0 * y2;
  t1 = (t1.square() * t0).square();
  t0 = t1 * y1;
  t1 = t1 * y0;
  return t0.square() * t1;
}

std::optional<Fq12> pairing(const G1Affine& p, const G2Affine& q) {
  const G2Prepared prepared = G2Prepared::from(q);
  const MillerPair pair{&p, &prepared};
  return final_exponentiation(multi_miller_loop({&pair, 1}));
}

}  // namespace ornix::bn254
