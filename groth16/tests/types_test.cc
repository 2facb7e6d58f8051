// Number texts, point decoding and the verifying key's digest.
#include <gtest/gtest.h>

#include "groth16/src/types/point_decode.h"
#include "groth16/src/types/u256_text.h"
#include "groth16/tests/fixture_files.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"

namespace ornix::groth16 {
namespace {

// A 32-byte big-endian value ending in the given bytes; for example, tail({1, 0}) is 256.
Bytes tail(std::initializer_list<uint8_t> last) {
  Bytes b(32, 0);
  std::copy(last.begin(), last.end(), b.end() - static_cast<std::ptrdiff_t>(last.size()));
  return b;
}

TEST(U256Text, Table) {
  const std::string max_decimal = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
  struct Case {
    std::string text;
    std::optional<Bytes> expected;  // nothing: "conversion from u256 failed"
  };
  // After a lowercase 0x, hex digits come in pairs and may be absent (meaning zero), so 0x0 is
  // refused and 0X is no prefix. Decimal text takes at most one sign, and the sign leaves the
  // value unchanged (-7 gives 7). Underscores may appear anywhere after the first digit.
  const Case cases[] = {
      {"0x", Bytes(32, 0)},
      {"0x0", std::nullopt},
      {"0X01", std::nullopt},
      {"0x01", tail({1})},
      {"1", tail({1})},
      {"0", Bytes(32, 0)},
      {"7", tail({7})},
      {"+7", tail({7})},
      {"-7", tail({7})},
      {"1_0", tail({10})},
      {"1__0_", tail({10})},
      {"256", tail({1, 0})},
      {"0x00ff", tail({0, 0xff})},
      {"0xAbCd", tail({0xab, 0xcd})},
      {max_decimal, Bytes(32, 0xff)},
      {"0x" + std::string(64, 'f'), Bytes(32, 0xff)},
      {"_1", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"-+7", std::nullopt},
      {"++7", std::nullopt},
      {"+-7", std::nullopt},
      {"1a", std::nullopt},
      {" 1", std::nullopt},
      {"0xg0", std::nullopt},
      // Beyond 32 bytes: refused rather than cut.
      {"115792089237316195423570985008687907853269984665640564039457584007913129639936", std::nullopt},
      {"0x" + std::string(66, '0'), std::nullopt},
  };
  // Cases with no expected bytes must fail with the single conversion message. Sixty-six zero
  // digits after 0x are refused even though their value is zero, so length is limited as well as
  // value.
  for (const Case& c : cases) {
    const auto got = u256_from_text(c.text);
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.text;
      EXPECT_EQ(got.value(), *c.expected) << c.text;
    } else {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().message(), "conversion from u256 failed") << c.text;
    }
  }
}

Bytes be(const bn254::Fq& v) { return fq_to_be_bytes(v); }

TEST(PointDecode, G1Table) {
  const Bytes one = be(bn254::Fq::one()), two = be(bn254::Fq::from_u64(2));
  Bytes q(32);
  // Builds q's big-endian bytes from kModulus, whose limbs run least significant first: byte 31 -
  // i takes bits 8 * (i % 8) of limb i / 8.
  for (size_t i = 0; i < 32; ++i) q[31 - i] = static_cast<uint8_t>(bn254::Fq::kModulus[i / 8] >> (8 * (i % 8)));
  auto flagged = [](Bytes v, uint8_t bits) {
    v[0] |= bits;
    return v;
  };
  struct Case {
    const char* name;
    std::vector<Bytes> values;
    std::string expected;  // "ok", "infinity" or the error text
  };
  // x's range is checked first, even before a short y shows up. The flag bits, the top two of y's
  // first byte, are checked before y's range. Bit 6 alone means infinity but still lets x's range
  // fail, both bits together are refused, and bit 7 alone changes nothing.
  const Case cases[] = {
      {"generator", {one, two}, "ok"},
      {"three values", {one, two, one}, "Malformed G1 field element"},
      {"one value", {one}, "Malformed G1 field element"},
      {"x equal to q", {q, two}, "the input buffer contained invalid data"},
      {"off the curve", {one, one}, "the input buffer contained invalid data"},
      {"short y", {one, Bytes(31, 0)}, "I/O error: failed to fill whole buffer"},
      {"short x, range of the first element first", {q, Bytes(16, 0)}, "the input buffer contained invalid data"},
      {"bytes beyond 64 ignored", {one, [&] { Bytes y = two; y.insert(y.begin(), 0xee); return y; }()}, "ok"},
      {"both flags", {one, flagged(two, 0xc0)}, "the call expects empty flags"},
      {"both flags before the range of y", {one, flagged(q, 0xc0)}, "the call expects empty flags"},
      {"bit 6: infinity, rest ignored", {one, flagged(one, 0x40)}, "infinity"},
      {"bit 6 but x out of range", {q, flagged(one, 0x40)}, "the input buffer contained invalid data"},
      {"bit 7 alone has no effect", {one, flagged(two, 0x80)}, "ok"},
  };
  // A 33-byte y with an extra leading byte still decodes to the generator, so that byte is never
  // read.
  for (const Case& c : cases) {
    const auto got = decode_g1_point(c.values);
    const std::string outcome = !got.ok() ? got.error().message() : got.value().infinity ? "infinity" : "ok";
    EXPECT_EQ(outcome, c.expected) << c.name;
  }
}

TEST(PointDecode, G2Table) {
  const VerifyingKey key = testing::fixture_key();
  const auto& g = key.beta;
  // Each row lists c1 before c0, so swapping x's row is refused.
  auto rows = [](const bn254::G2Affine& p) {
    return std::vector<std::vector<Bytes>>{{be(p.x.c1), be(p.x.c0)}, {be(p.y.c1), be(p.y.c0)}};
  };
  // On the twist but outside G2: the first such point of the known answers.
  bn254::G2Affine outside;
  // substr(11) drops the g2_outside tag and the space after it, leaving four decimals.
  for (const auto& line : testing::fixture_lines("bn254-known-answers.txt")) {
    if (!line.starts_with("g2_outside")) continue;
    std::istringstream in(line.substr(11));
    std::string v[4];
    in >> v[0] >> v[1] >> v[2] >> v[3];
    outside = {{*bn254::Fq::from_decimal(v[0]), *bn254::Fq::from_decimal(v[1])},
               {*bn254::Fq::from_decimal(v[2]), *bn254::Fq::from_decimal(v[3])}, false};
    break;
  }
  // Asserting the point is on the curve makes sure its refusal comes from the subgroup check.
  ASSERT_TRUE(outside.on_curve());
  auto c0_first = rows(g);
  std::swap(c0_first[0][0], c0_first[0][1]);
  auto flagged = rows(g);
  // The flag bits sit in y.c1's first byte, which is the first value of the second row.
  flagged[1][0][0] |= 0xc0;
  auto infinity = rows(g);
  infinity[1][0][0] |= 0x40;
  auto three_rows = rows(g);
  three_rows.push_back(three_rows[0]);
  auto short_row = rows(g);
  short_row[1].pop_back();
  struct Case {
    const char* name;
    std::vector<std::vector<Bytes>> values;
    std::string expected;
  };
  const Case cases[] = {
      {"beta of the key", rows(g), "ok"},
      {"outside the subgroup", rows(outside), "the input buffer contained invalid data"},
      {"x in c0-first order", c0_first, "the input buffer contained invalid data"},
      {"both flags on y.c1", flagged, "the call expects empty flags"},
      {"bit 6 on y.c1", infinity, "infinity"},
      {"three rows", three_rows, "Malformed G2 field element"},
      {"a row of one value", short_row, "Malformed G2 field element"},
  };
  for (const Case& c : cases) {
    const auto got = decode_g2_point(c.values);
    const std::string outcome = !got.ok() ? got.error().message() : got.value().infinity ? "infinity" : "ok";
    EXPECT_EQ(outcome, c.expected) << c.name;
    // Beta decodes back to exactly the key's point.
    if (std::string(c.name) == "beta of the key") { EXPECT_EQ(got.value(), g); }
  }
}

TEST(VerifyingKeyDigest, RuleAndSensitivity) {
  const VerifyingKey key = testing::fixture_key();
  EXPECT_EQ(key.digest(), testing::fixture_key().digest());
  EXPECT_EQ(key.ic.size(), 6u);

  // The rule spelled out over the key's constants.
  const auto constants = testing::fixture_lines("fixture-key.txt");
  // SHA-256 over count constants, each as 32 big-endian bytes.
  auto hash_of = [&](size_t from, size_t count) {
    Bytes buf;
    for (size_t i = from; i < from + count; ++i) {
      const Bytes v = u256_from_text(constants[i]).value();
      buf.insert(buf.end(), v.begin(), v.end());
    }
    return sha256_hash_bytes(buf);
  };
  std::vector<Digest> ic;
  // Constants 14 to 25 hold six IC points of two constants each.
  for (size_t i = 14; i < 26; i += 2) ic.push_back(hash_of(i, 2));
  Digest ic_digest = Digest::zero();
  // IC folds from the last point to the first, each step tagging the point's hash together with
  // the digest so far, starting from zero. An empty IC leaves zero.
  for (size_t i = ic.size(); i-- > 0;) {
    const Digest link[] = {ic[i], ic_digest};
    ic_digest = tagged_struct("ornix_groth16.VerifyingKey.IC", link, {});
  }
  // The key digest tags five parts: constants 0 and 1, the three groups of four starting at 2, 6
  // and 10, and the IC chain.
  const Digest downs[] = {hash_of(0, 2), hash_of(2, 4), hash_of(6, 4), hash_of(10, 4), ic_digest};
  EXPECT_EQ(key.digest(), tagged_struct("ornix_groth16.VerifyingKey", downs, {}));

  VerifyingKey swapped = key;
  // Exchanging two IC points changes the digest, so their order counts.
  std::swap(swapped.ic[1], swapped.ic[2]);
  EXPECT_NE(swapped.digest(), key.digest());
  VerifyingKey no_ic = key;
  no_ic.ic.clear();
  const Digest no_ic_downs[] = {downs[0], downs[1], downs[2], downs[3], Digest::zero()};
  EXPECT_EQ(no_ic.digest(), tagged_struct("ornix_groth16.VerifyingKey", no_ic_downs, {}));
}

TEST(VerifyingKeyConstants, Refusals) {
  auto constants = testing::fixture_lines("fixture-key.txt");
  std::vector<std::string_view> views(constants.begin(), constants.end());
  views.pop_back();
  // A list one constant short is refused.
  EXPECT_FALSE(VerifyingKey::from_constants(views).ok());
  constants[0] = "nope";
  views.assign(constants.begin(), constants.end());
  // With every constant present, the unparsable first one yields the u256 conversion error.
  EXPECT_EQ(VerifyingKey::from_constants(views).error().message(), "conversion from u256 failed");
}

}  // namespace
}  // namespace ornix::groth16
