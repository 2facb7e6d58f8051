/*
 * Tests Bn254Fr: decimal parsing with its format and range rejections, arithmetic against fixed
 * decimal answers, the 32-byte little-endian form and the canonical bound. On x86-64 it also tests
 * the mulx/adx Montgomery product and square against the portable product.
 */
#include "zkp/core/hash/bn254_fr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mont256_adx.h"

namespace ornix {
namespace {

// kRMinusOne plus one wraps to zero, as checked below, so it is the largest element. kR is one
// more and must be rejected.
constexpr const char* kRMinusOne =
    "21888242871839275222246405745257275088548364400416034343698204186575808495616";
constexpr const char* kR =
    "21888242871839275222246405745257275088548364400416034343698204186575808495617";

Bn254Fr dec(const char* s) {
  auto x = Bn254Fr::from_decimal(s);
  // A failed parse is recorded as a test failure, and zero is returned so that the test can go on.
  EXPECT_TRUE(x.has_value()) << s;
  return x.value_or(Bn254Fr::zero());
}

TEST(Bn254FrTest, DecimalParsing) {
  EXPECT_EQ(dec("0"), Bn254Fr::zero());
  EXPECT_EQ(dec("1"), Bn254Fr::one());
  EXPECT_EQ(dec("000123"), Bn254Fr::from_u64(123));
  // The value above 64 bits is built as 2^63 + 2^63.
  EXPECT_EQ(dec("18446744073709551616"), Bn254Fr::from_u64(1ULL << 63) + Bn254Fr::from_u64(1ULL << 63));
  EXPECT_EQ(dec(kRMinusOne) + Bn254Fr::one(), Bn254Fr::zero());
  // Rejected inputs are the empty string, a sign, a non-digit, a leading space, r itself and an
  // over-long value.
  for (const char* bad : {"", "-1", "12a", " 1", kR,
                          "115792089237316195423570985008687907853269984665640564039457584007913129639936"}) {
    EXPECT_FALSE(Bn254Fr::from_decimal(bad).has_value()) << bad;
  }
}

TEST(Bn254FrTest, ArithmeticKnownAnswers) {
  const Bn254Fr a =
      dec("8234104122482341265491137074636836252947884782870784360943022469005013929455");
  // b is 12345 below r, so b = -12345. The sum below ends 12345 under a and the difference 12345
  // over it, for example ...929455 - 12345 = ...917110.
  const Bn254Fr b = dec("21888242871839275222246405745257275088548364400416034343698204186575808483272");
  struct Case {
    Bn254Fr got;
    const char* expected;
  };
  const Case cases[] = {
      {a * b, "20872747648930484846467500328299243665514995392646590636546066777733503018990"},
      {a.inv(), "19762598987819791742968766419182210798788721052731662020740659032853366631043"},
      {a + b, "8234104122482341265491137074636836252947884782870784360943022469005013917110"},
      {a - b, "8234104122482341265491137074636836252947884782870784360943022469005013941800"},
      {Bn254Fr::from_u64(5) - a,
       "13654138749356933956755268670620438835600479617545249982755181717570794566167"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, dec(c.expected)) << c.expected;
  EXPECT_EQ(a * a.inv(), Bn254Fr::one());
  // The inverse of zero gives zero rather than failing.
  EXPECT_EQ(Bn254Fr::zero().inv(), Bn254Fr::zero());
}

TEST(Bn254FrTest, ByteFormAndCanonicalBound) {
  const Bn254Fr r1 = dec(kRMinusOne);
  const auto bytes = r1.to_le_bytes();
  EXPECT_EQ(bytes[0], 0x00);  // r - 1 = ...f0000000 in its low limb
  EXPECT_EQ(bytes[3], 0xf0);
  EXPECT_EQ(bytes[31], 0x30);
  // r - 1 must survive the byte round trip.
  EXPECT_EQ(Bn254Fr::from_le_bytes(bytes), r1);
  auto r_bytes = bytes;
  r_bytes[0] = 0x01;  // r itself
  EXPECT_FALSE(Bn254Fr::from_le_bytes(r_bytes).has_value());
  EXPECT_TRUE(Bn254Fr::is_canonical(r1.canonical()));
  // is_canonical takes plain limbs. r - 1 is below the modulus; the modulus itself is not.
  EXPECT_FALSE(Bn254Fr::is_canonical(Bn254Fr::kModulus));
  // canonical() returns plain limbs, lowest first, so 2^64 - 1 fills limb 0 only.
  EXPECT_EQ(Bn254Fr::from_u64(0xFFFFFFFFFFFFFFFFULL).canonical(),
            (Bn254Fr::Limbs{0xFFFFFFFFFFFFFFFFULL, 0, 0, 0}));
}

#if defined(__x86_64__)
// The mulx/adx product and squaring against the portable product, on edge values (zero, one,
// r - 1, r - 2, large powers of two) and on pseudo-random elements.
TEST(Bn254FrTest, AdxProductAndSquareMatchThePortableProduct) {
  // Machines without the instructions skip the test instead of failing it.
  if (!mont256_adx::cpu_has_mulx_adx()) GTEST_SKIP() << "no BMI2/ADX";
  const Bn254Fr r1 = dec(kRMinusOne);
  std::vector<Bn254Fr> xs = {Bn254Fr::zero(), Bn254Fr::one(), r1, r1 - Bn254Fr::one(),
                             Bn254Fr::from_u64(~uint64_t(0)), dec("7237005577332262213973186563042994240829374041602535252466099000494570602496")};
  uint64_t seed = 254;
  while (xs.size() < 200) {
    Bn254Fr::Limbs v{};
    // Each limb takes one linear congruential step of the seed.
    for (auto& limb : v) limb = (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL);
    // Clearing the top two bits keeps most draws in range. from_canonical drops those that are
    // still too large, and the loop runs until 200 are kept.
    v[3] >>= 2;
    if (auto x = Bn254Fr::from_canonical(v)) xs.push_back(*x);
  }
  for (const Bn254Fr& a : xs) {
    // The raw Montgomery limbs are compared directly. ASSERT stops at the first mismatch.
    ASSERT_EQ(mont256_adx::square<Bn254FrParams>(a.mont_limbs()), (a * a).mont_limbs());
    // The step of 7 pairs each element with 29 partners, at indices 0 to 196.
    for (size_t j = 0; j < xs.size(); j += 7)
      ASSERT_EQ(mont256_adx::mul<Bn254FrParams>(a.mont_limbs(), xs[j].mont_limbs()), (a * xs[j]).mont_limbs());
  }
}
#endif

}  // namespace
}  // namespace ornix
