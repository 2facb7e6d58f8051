/*
 * Tests the 32-bit prime field Fp and its degree-four extension FpExt against plain integer
 * arithmetic and explicit formulas: raw-word conversion, text form, field operations, powers and
 * inverses including zero, and extension products.
 */
#include "core/fp.h"

#include <gtest/gtest.h>

#include <random>

#include "core/fp_ext.h"

namespace ornix {
namespace {

TEST(FpTest, Constants) {
  struct Case {
    uint64_t canonical;
    uint32_t word;
  };
  // Each canonical value is paired with its expected raw word; kP and kP + 1 give the same words
  // as 0 and 1, so from_u64 reduces modulo kP first.
  const Case cases[] = {
      {0, 0}, {1, 0x0FFFFFFE}, {3, 0x2FFFFFFA}, {11, 0x37FFFFE9},
      {Fp::kP - 11, 0x40000018}, {Fp::kP, 0}, {Fp::kP + 1, 0x0FFFFFFE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fp::from_u64(c.canonical).raw(), c.word) << c.canonical;
    EXPECT_EQ(Fp::from_u64(c.canonical).as_u32(), c.canonical % Fp::kP);
  }
  // An input above 2^32 must be reduced as a whole 64-bit value.
  EXPECT_EQ(Fp::from_u64((uint64_t(1) << 40) + 5).as_u32(), ((uint64_t(1) << 40) + 5) % Fp::kP);
}

TEST(FpTest, TextForm) {
  // The raw word of the 1 case above prints as 1, since to_string shows the canonical value in
  // eight hex digits.
  EXPECT_EQ(Fp::from_raw(0x0FFFFFFE).to_string(), "0x00000001");
  EXPECT_EQ(Fp().to_string(), "0x00000000");
  EXPECT_EQ(FpExt(Fp(1), Fp(2), Fp(0xabc), Fp(Fp::kP - 1)).to_string(),
            "[0x00000001, 0x00000002, 0x00000abc, 0x78000000]");
}

TEST(FpTest, ArithmeticMatchesIntegers) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // Operands below kP fit in 32 bits, so a * b stays within 64 bits; the subtraction reference
    // adds kP first so the unsigned difference cannot wrap.
    uint64_t a = rng() % Fp::kP, b = rng() % Fp::kP;
    Fp fa(static_cast<uint32_t>(a)), fb(static_cast<uint32_t>(b));
    EXPECT_EQ((fa + fb).as_u32(), (a + b) % Fp::kP);
    EXPECT_EQ((fa - fb).as_u32(), (a + Fp::kP - b) % Fp::kP);
    EXPECT_EQ((fa * fb).as_u32(), (a * b) % Fp::kP);
    EXPECT_EQ((-fa).as_u32(), (Fp::kP - a) % Fp::kP);
    // Zero has no inverse, so this check skips it.
    if (a != 0) {
      EXPECT_EQ(fa * fa.inv(), Fp::one());
    }
  }
}

TEST(FpTest, PowAndInverseEdges) {
  // Zero to the power zero is one, and inverting zero yields zero rather than failing.
  EXPECT_EQ(Fp().pow(0), Fp::one());
  EXPECT_EQ(Fp().inv(), Fp());
  EXPECT_EQ(Fp::one().inv(), Fp::one());
  EXPECT_EQ(Fp(2).pow(10).as_u32(), 1024u);
}

TEST(FpExtTest, MultiplyWrapsWithMinusEleven) {
  FpExt x(Fp(), Fp::one(), Fp(), Fp());
  FpExt x3(Fp(), Fp(), Fp(), Fp::one());
  FpExt prod = x * x3;
  // x times x^3 is x^4, which wraps into the constant lane as kP - 11, that is -11.
  EXPECT_EQ(prod[0].as_u32(), Fp::kP - 11);
  EXPECT_EQ(prod[1], Fp());
  EXPECT_EQ(prod[2], Fp());
  EXPECT_EQ(prod[3], Fp());
}

// The product of lanes reduced once per sum, against the product written with one reduction
// per base-field product, for random lanes and for the largest ones.
TEST(FpExtTest, ProductMatchesTheBaseFieldFormula) {
  auto reference = [](const FpExt& a, const FpExt& y) {
    return FpExt(a[0] * y[0] + FpExt::kNBeta * (a[1] * y[3] + a[2] * y[2] + a[3] * y[1]),
                 a[0] * y[1] + a[1] * y[0] + FpExt::kNBeta * (a[2] * y[3] + a[3] * y[2]),
                 a[0] * y[2] + a[1] * y[1] + a[2] * y[0] + FpExt::kNBeta * (a[3] * y[3]),
                 a[0] * y[3] + a[1] * y[2] + a[2] * y[1] + a[3] * y[0]);
  };
  const Fp top = Fp::from_raw(Fp::kP - 1);  // the largest reduced word
  const FpExt high(top, top, top, top);
  EXPECT_EQ(high * high, reference(high, high));
  std::mt19937 rng(5);
  // One lane in four is the largest reduced word, pushing the sums of products to their extremes.
  auto lane = [&] { return rng() % 4 == 0 ? top : Fp::from_raw(rng() % Fp::kP); };
  for (int i = 0; i < 20000; ++i) {
    const FpExt a(lane(), lane(), lane(), lane()), b(lane(), lane(), lane(), lane());
    // ASSERT stops at the first mismatch and prints both operands.
    ASSERT_EQ(a * b, reference(a, b)) << a.to_string() << " " << b.to_string();
  }
}

TEST(FpExtTest, InverseAndSharedProduct) {
  std::mt19937 rng(11);
  auto rand_ext = [&] {
    return FpExt(Fp(rng()), Fp(rng()), Fp(rng()), Fp(rng()));
  };
  EXPECT_EQ(FpExt().inv(), FpExt());
  for (int i = 0; i < 500; ++i) {
    FpExt a = rand_ext(), b = rand_ext();
    EXPECT_EQ(a * a.inv(), FpExt::one());
    EXPECT_EQ(fp_ext_mul(a, b), a * b);
    EXPECT_EQ(a.pow(3), a * a * a);
  }
}

}  // namespace
}  // namespace ornix
