// The Groth16 check on proofs of the test circuit made with snarkjs, and every way a seal, an
// input or a key can fail it.
#include <gtest/gtest.h>

#include "groth16/src/verifier/groth16_verifier.h"
#include "groth16/src/verifier/public_inputs.h"
#include "groth16/tests/fixture_files.h"

namespace ornix::groth16 {
namespace {

using bn254::Fr;
using testing::digest_inputs;
using testing::fixture_key;
using testing::seal_of_proof;

// The public inputs of circuit/public.json: 1, 2, 3, r - 1, 12345678901234567890.
std::vector<Fr> fixture_inputs() {
  // The dereference assumes every string parses, so each must be a decimal below r. The order
  // matters, since swapping two inputs makes the proof fail further down.
  std::vector<Fr> out;
  for (const char* s : {"1", "2", "3", "21888242871839275222246405745257275088548364400416034343698204186575808495616",
                        "12345678901234567890"})
    out.push_back(*Fr::from_decimal(s));
  return out;
}

// Merges the two stages. create decodes and checks the seal, inputs and key, and verify runs the
// pairing check. Either error comes back as the Status, so a test compares one message whichever
// stage refused.
Status check(std::span<const uint8_t> seal, std::span<const Fr> inputs, const VerifyingKey& key) {
  auto v = Groth16Verifier::create(seal, inputs, key);
  if (!v.ok()) return v.error();
  return v.value().verify();
}

// Success becomes the text "ok", so passes and every failure message fit one string column in the
// case tables.
std::string message(const Status& s) { return s.ok() ? "ok" : s.error().message(); }

TEST(Groth16Verifier, FixtureProofVerifiesTwice) {
  const Bytes seal = seal_of_proof("circuit/proof.json");
  const auto inputs = fixture_inputs();
  auto v = Groth16Verifier::create(seal, inputs, fixture_key());
  ASSERT_TRUE(v.ok()) << v.error().to_string();
  EXPECT_TRUE(v.value().verify().ok());
  // The repeated call checks that verify can run more than once on one verifier with the same
  // result.
  EXPECT_TRUE(v.value().verify().ok());
}

TEST(Groth16Verifier, EveryChangedCoordinateFails) {
  // Adding one to any coordinate leaves the point off the curve (G1) or off the twist or its
  // subgroup (G2): decoding fails.
  const Bytes seal = seal_of_proof("circuit/proof.json");
  const auto inputs = fixture_inputs();
  const VerifyingKey key = fixture_key();
  // The seal is eight 32-byte big-endian coordinates: A's x and y, B's four, then C's x and y.
  // Byte 32 * k + 31 is the least significant byte of coordinate k, so toggling its low bit moves
  // the value by one.
  for (size_t coordinate = 0; coordinate < 8; ++coordinate) {
    Bytes changed = seal;
    changed[32 * coordinate + 31] ^= 1;
    EXPECT_EQ(message(check(changed, inputs, key)), "the input buffer contained invalid data") << coordinate;
  }
}

TEST(Groth16Verifier, SwappedPointsAndInputsFail) {
  const Bytes seal = seal_of_proof("circuit/proof.json");
  const VerifyingKey key = fixture_key();
  const auto inputs = fixture_inputs();
  auto swapped = [&](size_t i, size_t j) {
    Bytes s = seal;
    std::swap_ranges(s.begin() + 32 * i, s.begin() + 32 * (i + 1), s.begin() + 32 * j);
    return s;
  };
  struct Case {
    const char* name;
    Bytes seal;
  };
  // C's 64 bytes go first and A's last. Both stay valid curve points, so decoding passes and only
  // the pairing refuses it, which the exact message check below pins down.
  Bytes a_for_c = seal;
  std::copy(seal.begin(), seal.begin() + 64, a_for_c.begin() + 192);
  std::copy(seal.begin() + 192, seal.end(), a_for_c.begin());
  const Case cases[] = {
      {"A and C exchanged", a_for_c},
      {"B x halves exchanged", swapped(2, 3)},
      {"B y halves exchanged", swapped(4, 5)},
  };
  // For the B swaps only failure is asserted, not which stage refuses.
  for (const Case& c : cases) EXPECT_FALSE(check(c.seal, inputs, key).ok()) << c.name;
  EXPECT_EQ(message(check(a_for_c, inputs, key)), "Invalid proof");

  for (size_t i = 0; i < inputs.size(); ++i) {
    auto changed = inputs;
    // For input 3 (r - 1), adding one wraps to 0, which is still a valid scalar, so every case
    // reaches the pairing.
    changed[i] += Fr::one();
    EXPECT_EQ(message(check(seal, changed, key)), "Invalid proof") << "input " << i;
  }
  auto exchanged = inputs;
  std::swap(exchanged[0], exchanged[1]);
  EXPECT_EQ(message(check(seal, exchanged, key)), "Invalid proof");
}

TEST(Groth16Verifier, SealShapesAndFlags) {
  const Bytes seal = seal_of_proof("circuit/proof.json");
  const auto inputs = fixture_inputs();
  const VerifyingKey key = fixture_key();
  auto with = [&](size_t at, uint8_t value) {
    Bytes s = seal;
    s[at] = value;
    return s;
  };
  Bytes a_x_is_q = seal;
  const auto q = bn254::Fq::kModulus;
  // Writes q as 32 big-endian bytes into A's x. q's limbs are little-endian 64-bit words, so byte
  // i, counted from the least significant and taken from limb i / 8, goes to index 31 - i: byte 8
  // is the low byte of q[1], at index 23.
  for (size_t i = 0; i < 32; ++i) a_x_is_q[31 - i] = static_cast<uint8_t>(q[i / 8] >> (8 * (i % 8)));
  Bytes a_x_is_q_minus_1 = a_x_is_q;
  // q is an odd prime, so its lowest byte is at least 1 and subtracting one there gives q - 1
  // without a borrow. That value is below q, but with A's y the point is off the curve.
  a_x_is_q_minus_1[31] -= 1;
  struct Case {
    const char* name;
    Bytes seal;
    const char* expected;
  };
  // Flags are the top two bits of each y coordinate's first byte (32, 128 and 224). Both set is
  // refused. Bit 6 alone decodes as the point at infinity and fails only the pairing. Bit 7 alone
  // is dropped, so the proof still verifies.
  const Case cases[] = {
      {"255 bytes", Bytes(seal.begin(), seal.end() - 1), "Data length mismatch"},
      {"257 bytes", [&] { Bytes s = seal; s.push_back(0); return s; }(), "Data length mismatch"},
      {"all zero", Bytes(256, 0), "the input buffer contained invalid data"},
      {"A x equal to q", a_x_is_q, "the input buffer contained invalid data"},
      {"A x = q - 1, off the curve", a_x_is_q_minus_1, "the input buffer contained invalid data"},
      {"A y with both flags", with(32, seal[32] | 0xc0), "the call expects empty flags"},
      {"B y.c1 with both flags", with(128, seal[128] | 0xc0), "the call expects empty flags"},
      {"C y with both flags", with(224, seal[224] | 0xc0), "the call expects empty flags"},
      {"A at infinity by bit 6", with(32, seal[32] | 0x40), "Invalid proof"},
      {"bit 7 alone is ignored", with(32, seal[32] | 0x80), "ok"},
      {"B y.c1 bit 7 alone is ignored", with(128, seal[128] | 0x80), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(message(check(c.seal, inputs, key)), c.expected) << c.name;
}

TEST(Groth16Verifier, KeyWithWrongInputCount) {
  VerifyingKey key = fixture_key();
  // With one ic entry removed, the key no longer fits the five inputs and is refused as malformed,
  // not as an invalid proof.
  key.ic.pop_back();
  const Bytes seal = seal_of_proof("circuit/proof.json");
  EXPECT_EQ(message(check(seal, fixture_inputs(), key)), "malformed verifying key");
}

TEST(Groth16Verifier, DigestInputs) {
  // digest-proof.json proves the five inputs of the digests in digest-inputs.txt.
  const auto d = digest_inputs();
  const Bytes seal = seal_of_proof("digest-proof.json");
  const VerifyingKey key = fixture_key();
  // This create overload takes the three digests and derives the five scalar inputs itself.
  auto run = [&](const Digest& root, const Digest& claim, const Digest& id) -> Status {
    auto v = Groth16Verifier::create(seal, root, claim, id, key);
    if (!v.ok()) return v.error();
    return v.value().verify();
  };
  EXPECT_EQ(message(run(d.control_root, d.claim, d.control_id)), "ok");
  EXPECT_EQ(message(run(d.claim, d.control_root, d.control_id)), "Invalid proof");
  EXPECT_EQ(message(run(Digest::zero(), d.claim, d.control_id)), "Invalid proof");
  Digest other_id = d.control_id;
  other_id.words[0] ^= 1;
  EXPECT_EQ(message(run(d.control_root, d.claim, other_id)), "Invalid proof");
  Digest large_id;
  for (auto& w : large_id.words) w = 0xffffffff;
  // Eight words of all ones, read whole, make 2^256 - 1, which is above r. The id is therefore
  // refused with the decoding message rather than failing the pairing.
  EXPECT_EQ(message(run(d.control_root, d.claim, large_id)), "the input buffer contained invalid data");
}

TEST(PublicInputs, DigestHalvesAndControlId) {
  std::array<uint8_t, 32> b{};
  // Each 16-byte half is one little-endian scalar. Byte 15 holds bits 120 to 127, which is bit 56
  // of limb 1, giving {7, 1 << 56, 0, 0}.
  b[0] = 7;    // lowest byte of the first half
  b[15] = 1;   // highest byte of the first half
  b[16] = 9;   // lowest byte of the second half
  const auto pair = digest_to_scalar_pair(Digest::from_bytes(b));
  ASSERT_TRUE(pair.ok());
  bn254::Limbs first = pair.value().first.canonical();
  EXPECT_EQ(first, (bn254::Limbs{7, uint64_t(1) << 56, 0, 0}));
  EXPECT_EQ(pair.value().second.canonical(), (bn254::Limbs{9, 0, 0, 0}));

  // The control id is read little-endian whole: r itself is refused, r - 1 accepted.
  auto id_of = [](const bn254::Limbs& v) {
    std::array<uint8_t, 32> bytes{};
    for (size_t i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(v[i / 8] >> (8 * (i % 8)));
    return Digest::from_bytes(bytes);
  };
  bn254::Limbs r_minus_1 = Fr::kModulus;
  // r is odd, so lowering limb 0 by one gives r - 1 without a borrow.
  r_minus_1[0] -= 1;
  EXPECT_FALSE(public_inputs(Digest::zero(), Digest::zero(), id_of(Fr::kModulus)).ok());
  const auto ok = public_inputs(Digest::zero(), Digest::zero(), id_of(r_minus_1));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value()[4].canonical(), r_minus_1);
  EXPECT_TRUE(ok.value()[0] == Fr::zero());

  // A 31-byte buffer is too short for the reader, which reports that it could not fill its buffer.
  EXPECT_EQ(scalar_from_be_bytes(Bytes(31, 0)).error().message(), "I/O error: failed to fill whole buffer");
}

}  // namespace
}  // namespace ornix::groth16
