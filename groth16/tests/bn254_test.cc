// The BN254 layer against known answers of an independent implementation (fixtures/README.md).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "groth16/bn254/pairing.h"

namespace ornix::bn254 {
namespace {

// One fixture line: the first word is the kind, the rest are decimal values.
struct KnownAnswer {
  std::string kind;
  std::vector<std::string> values;
};

std::vector<KnownAnswer> known_answers() {
  // Re-read on every call; a missing file is flagged and gives an empty list, so the tests that
  // count fixture lines then fail.
  std::ifstream in(ORNIX_GROTH16_FIXTURES "/bn254-known-answers.txt");
  EXPECT_TRUE(in) << "missing fixture";
  std::vector<KnownAnswer> out;
  std::string text;
  while (std::getline(in, text)) {
    // Blank lines and lines starting with '#' are skipped.
    if (text.empty() || text[0] == '#') continue;
    std::istringstream line(text);
    KnownAnswer a;
    line >> a.kind;
    for (std::string v; line >> v;) a.values.push_back(v);
    out.push_back(std::move(a));
  }
  return out;
}

Fq fq(const std::string& s) {
  auto v = Fq::from_decimal(s);
  EXPECT_TRUE(v.has_value()) << s;
  // After a parse failure zero is returned, so the test goes on with the failure recorded.
  return v.value_or(Fq::zero());
}

Limbs scalar(const std::string& s) {
  auto v = Fr::from_decimal(s);
  EXPECT_TRUE(v.has_value()) << s;
  return v.value_or(Fr::zero()).canonical();
}

Fq2 fq2(const std::vector<std::string>& v, size_t at) { return {fq(v[at]), fq(v[at + 1])}; }

// Twelve consecutive values: two Fq6 of three Fq2 each, so fq12(v, 2) reads v[2] to v[13].
Fq12 fq12(const std::vector<std::string>& v, size_t at) {
  auto f6 = [&](size_t i) { return Fq6{fq2(v, i), fq2(v, i + 2), fq2(v, i + 4)}; };
  return {f6(at), f6(at + 6)};
}

// (1, 2) satisfies y^2 = x^3 + 3, since 4 = 1 + 3.
const G1Affine kG1 = {Fq::one(), Fq::from_u64(2), false};

G2Affine g2_generator() {
  for (const auto& a : known_answers())
    if (a.kind == "g2" && a.values[0] == "1") return {fq2(a.values, 1), fq2(a.values, 3), false};
  ADD_FAILURE() << "no G2 generator in the fixture";
  return G2Affine::point_at_infinity();
}

TEST(Bn254, ScalarMultiplesMatchKnownAnswers) {
  const G2Affine g2 = g2_generator();
  size_t g1_count = 0, g2_count = 0;
  for (const auto& a : known_answers()) {
    if (a.kind == "g1") {
      // g1 lines hold the scalar, x and y; g2 lines hold the scalar, then two values each for x
      // and y.
      const G1Affine p = scalar_mul(kG1, scalar(a.values[0])).to_affine();
      EXPECT_EQ(p, (G1Affine{fq(a.values[1]), fq(a.values[2]), false})) << "k = " << a.values[0];
      EXPECT_TRUE(p.on_curve());
      ++g1_count;
    } else if (a.kind == "g2") {
      const G2Affine q = scalar_mul(g2, scalar(a.values[0])).to_affine();
      EXPECT_EQ(q, (G2Affine{fq2(a.values, 1), fq2(a.values, 3), false})) << "k = " << a.values[0];
      EXPECT_TRUE(q.on_curve());
      EXPECT_TRUE(in_g2_subgroup(q));
      ++g2_count;
    }
  }
  // Both counts must be positive, so a fixture that lacks a kind fails instead of passing with
  // nothing checked.
  EXPECT_GT(g1_count, 0u);
  EXPECT_GT(g2_count, 0u);
}

TEST(Bn254, PairingsMatchKnownAnswers) {
  const G2Affine g2 = g2_generator();
  bool seen = false;
  for (const auto& a : known_answers()) {
    if (a.kind != "pairing") continue;
    // pairing lines hold a, b, then the twelve values of e([a] G1, [b] G2).
    const G1Affine p = scalar_mul(kG1, scalar(a.values[0])).to_affine();
    const G2Affine q = scalar_mul(g2, scalar(a.values[1])).to_affine();
    const auto e = pairing(p, q);
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(*e == fq12(a.values, 2)) << "e([" << a.values[0] << "] G1, [" << a.values[1] << "] G2)";
    seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST(Bn254, MultiMillerLoopIsTheProductOfPairings) {
  // e(aP, Q) e(-aP, Q) = 1, and e(P, 2Q) = e(P, Q)^2 through one shared loop.
  const G2Affine g2 = g2_generator();
  // Limbs are least significant first, so 12345 sits in the lowest limb.
  const G1Affine p = scalar_mul(kG1, Limbs{12345, 0, 0, 0}).to_affine();
  const G1Affine neg_p = -p;
  const G2Prepared q = G2Prepared::from(g2);
  const MillerPair cancel[] = {{&p, &q}, {&neg_p, &q}};
  EXPECT_TRUE(*final_exponentiation(multi_miller_loop(cancel)) == Fq12::one());

  const G2Prepared q2 = G2Prepared::from(scalar_mul(g2, Limbs{2, 0, 0, 0}).to_affine());
  const MillerPair twice[] = {{&p, &q}, {&p, &q}};
  const MillerPair doubled[] = {{&p, &q2}};
  EXPECT_TRUE(*final_exponentiation(multi_miller_loop(twice)) == *final_exponentiation(multi_miller_loop(doubled)));

  // A point at infinity contributes one; a zero Miller value has no final exponentiation.
  const G1Affine inf = G1Affine::point_at_infinity();
  const MillerPair with_infinity[] = {{&p, &q}, {&inf, &q}};
  const MillerPair alone[] = {{&p, &q}};
  EXPECT_TRUE(multi_miller_loop(with_infinity) == multi_miller_loop(alone));
  EXPECT_FALSE(final_exponentiation(Fq12{}).has_value());
}

TEST(Bn254, TowerArithmeticMatchesKnownAnswers) {
  bool seen = false;
  for (const auto& a : known_answers()) {
    if (a.kind != "fq12") continue;
    // fq12 lines hold 60 values: x, y, x*y, the inverse of x and the Frobenius of x, twelve each.
    const Fq12 x = fq12(a.values, 0), y = fq12(a.values, 12);
    EXPECT_TRUE(x * y == fq12(a.values, 24));
    EXPECT_TRUE(x.inv() == fq12(a.values, 36));
    EXPECT_TRUE(x.frobenius() == fq12(a.values, 48));
    EXPECT_TRUE(x.square() == x * x);
    seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST(Bn254, TwistPointsOutsideTheSubgroup) {
  size_t seen = 0;
  for (const auto& a : known_answers()) {
    if (a.kind != "g2_outside") continue;
    // Points on the twist but outside the subgroup, which the subgroup check must reject even
    // though they pass the curve check.
    const G2Affine q{fq2(a.values, 0), fq2(a.values, 2), false};
    EXPECT_TRUE(q.on_curve());
    EXPECT_FALSE(in_g2_subgroup(q));
    ++seen;
  }
  EXPECT_GT(seen, 0u);
  // The point at infinity counts as inside the subgroup.
  EXPECT_TRUE(in_g2_subgroup(G2Affine::point_at_infinity()));
}

TEST(Bn254, GroupLawEdgeCases) {
  const G1Jacobian p = G1Jacobian::from(kG1);
  EXPECT_TRUE((p + (-kG1)).is_infinity());
  // Adding a point to its own Jacobian form through mixed addition must take the doubling path.
  EXPECT_EQ((p + kG1).to_affine(), p.dbl().to_affine());
  EXPECT_EQ((p + p).to_affine(), p.dbl().to_affine());
  EXPECT_EQ((G1Jacobian::point_at_infinity() + kG1).to_affine(), kG1);
  // r times the generator is infinity, since r is the order of G1.
  EXPECT_TRUE(scalar_mul(kG1, Fr::kModulus).is_infinity());
  // (0, 0) fails y^2 = x^3 + 3, as 0 is not 3.
  EXPECT_FALSE((G1Affine{Fq::zero(), Fq::zero(), false}).on_curve());
}

}  // namespace
}  // namespace ornix::bn254
