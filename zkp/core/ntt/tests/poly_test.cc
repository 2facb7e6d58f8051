/*
 * Tests synthetic_divide by comparing its remainder with a plain Horner evaluation and checking
 * p(x) = q(x)(x − z) + p(z) at an unrelated point. Hand-worked cases cover the empty, constant and
 * linear inputs. Dividing twice by known roots checks that the quotient, whose top coefficient is
 * now zero, can be divided again.
 */
#include "zkp/core/ntt/poly.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ornix {
namespace {

FpExt random_ext(std::mt19937_64& rng) {
  return FpExt(Fp::from_u64(rng()), Fp::from_u64(rng()), Fp::from_u64(rng()), Fp::from_u64(rng()));
}

FpExt horner(const std::vector<FpExt>& c, const FpExt& z) {
  FpExt acc;
  for (size_t i = c.size(); i-- > 0;) acc = acc * z + c[i];
  return acc;
}

TEST(SyntheticDivide, SmallCases) {
  FpExt z(Fp(2));
  std::vector<FpExt> empty;
  EXPECT_EQ(synthetic_divide(empty, z), FpExt());

  std::vector<FpExt> constant = {FpExt(Fp(9))};
  EXPECT_EQ(synthetic_divide(constant, z), FpExt(Fp(9)));
  EXPECT_EQ(constant[0], FpExt());

  std::vector<FpExt> x_minus_z = {-z, FpExt::one()};
  EXPECT_EQ(synthetic_divide(x_minus_z, z), FpExt());
  EXPECT_EQ(x_minus_z, (std::vector<FpExt>{FpExt::one(), FpExt()}));

  std::vector<FpExt> p = {FpExt(Fp(1)), FpExt(Fp(2)), FpExt(Fp(3))};
  // For p = 1 + 2X + 3X^2 at z = 2: 1 + 4 + 12 = 17. The quotient is 3X + 8, because (3X + 8)(X −
  // 2) + 17 = p.
  EXPECT_EQ(synthetic_divide(p, z), FpExt(Fp(17)));
  EXPECT_EQ(p, (std::vector<FpExt>{FpExt(Fp(8)), FpExt(Fp(3)), FpExt()}));
}

TEST(SyntheticDivide, RemainderAndQuotientOnRandomPolynomials) {
  std::mt19937_64 rng(5);
  for (size_t n : {2u, 7u, 64u}) {
    std::vector<FpExt> p(n);
    for (auto& c : p) c = random_ext(rng);
    FpExt z = random_ext(rng), x = random_ext(rng);
    std::vector<FpExt> q = p;
    EXPECT_EQ(synthetic_divide(q, z), horner(p, z));
    EXPECT_EQ(q.back(), FpExt());
    // p(x) = q(x)·(x − z) + p(z) at an unrelated point.
    EXPECT_EQ(horner(p, x), horner(q, x) * (x - z) + horner(p, z));
  }
}

TEST(SyntheticDivide, SuccessiveDivisionsByCommonRoots) {
  std::mt19937_64 rng(9);
  FpExt z1 = random_ext(rng), z2 = random_ext(rng);
  // p = (X − z1)(X − z2)(X + 5) = expand step by step.
  std::vector<FpExt> p = {FpExt(Fp(5)), FpExt::one()};
  for (const FpExt& z : {z1, z2}) {
    std::vector<FpExt> next(p.size() + 1);
    for (size_t i = 0; i < p.size(); ++i) {
      next[i + 1] += p[i];
      next[i] -= p[i] * z;
    }
    p = next;
  }
  EXPECT_EQ(synthetic_divide(p, z1), FpExt());
  // The first quotient has a zero top coefficient, which Horner carries through as a zero
  // accumulator, so dividing the 4-long vector again leaves X + 5 padded with two zeros.
  EXPECT_EQ(synthetic_divide(p, z2), FpExt());
  EXPECT_EQ(p, (std::vector<FpExt>{FpExt(Fp(5)), FpExt::one(), FpExt(), FpExt()}));
}

}  // namespace
}  // namespace ornix
