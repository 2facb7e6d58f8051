/*
 * Checks how the verification and proving defaults are built and how verifier parameters are
 * hashed. Dev mode is read from the environment by is_dev_mode, VerifierContext::default_context
 * and ProverOpts::default_opts, and DevModeEnv scopes the variable for each case. Each parameter
 * record's expected digest is rebuilt with tagged_struct from its parts' digests, in a fixed order
 * of downs and with no data words, so reordering fields in the digest code breaks these tests.
 */
#include "zkvm/receipt/verifier_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/prover_opts.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// A ProtocolInfo enters a parameter digest as the SHA-256 of its raw bytes, and the expected downs
// below are built with this helper.
Digest info_digest(const ProtocolInfo& p) { return sha256_hash_bytes(p.bytes); }

// Sets the dev-mode variable for one scope. A null value unsets it, so the empty string and an
// unset variable are separate cases. The destructor unsets rather than restores, so every test
// leaves the variable unset.
class DevModeEnv {
 public:
  explicit DevModeEnv(const char* value) {
    if (value)
      setenv("ORNIX_DEV_MODE", value, 1);
    else
      unsetenv("ORNIX_DEV_MODE");
  }
  ~DevModeEnv() { unsetenv("ORNIX_DEV_MODE"); }
};

TEST(DevMode, ReadFromTheEnvironmentOnEveryCall) {
  struct Case {
    const char* value;
    bool on;
  };
  // The table expects "1", "true" and "yes" to turn dev mode on regardless of letter case, and
  // only as the whole value. A leading or trailing space, "on", "0", the empty string and
  // non-ASCII bytes all read as off.
  const std::vector<Case> cases = {{"TRUE", true}, {"Yes", true}, {"1", true}, {"true", true}, {"0", false},
                                   {"on", false},  {"", false},   {" 1", false}, {"1 ", false}, {"yes\xC3\xA9", false},
                                   {"\xFF", false}, {nullptr, false}};
  for (const Case& c : cases) {
    DevModeEnv env(c.value);
    EXPECT_EQ(is_dev_mode(), c.on) << (c.value ? c.value : "(unset)");
    // Both defaults are asked inside the loop, which shows they read the environment on each call
    // instead of keeping the first value.
    EXPECT_EQ(VerifierContext::default_context().dev_mode, c.on);
    EXPECT_EQ(ProverOpts::default_opts().dev_mode, c.on);
  }
}

TEST(VerifierContext, Default) {
  DevModeEnv env(nullptr);
  const VerifierContext ctx = VerifierContext::default_context();
  std::vector<std::string> names;
  // Each suite's map key must equal the name the suite gives itself. The expected list is
  // alphabetical, so this also fixes the order in which suites are visited.
  for (const auto& [name, suite] : ctx.suites) {
    names.push_back(name);
    EXPECT_EQ(suite.name, name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"blake2b", "poseidon2", "sha-256"}));
  ASSERT_TRUE(ctx.segment_verifier_parameters.has_value());
  EXPECT_TRUE(ctx.segment_verifier_parameters->control_ids.empty());
  EXPECT_EQ(ctx.segment_verifier_parameters->proof_system_info, ProtocolInfo("ORNIX_STARK:v1__"));
  EXPECT_EQ(ctx.segment_verifier_parameters->circuit_info, ProtocolInfo("RV32IM:v2rev2___"));
  // The built-in recursion values do not exist yet, so neither do the records that need them.
  EXPECT_EQ(ctx.succinct_verifier_parameters.has_value(), kBuiltinRecursionControlRoot.has_value());
  EXPECT_FALSE(ctx.groth16_verifier_parameters.has_value());
  EXPECT_NE(ctx.seal_verifier, nullptr);
  EXPECT_FALSE(ctx.dev_mode);
}

TEST(VerifierParams, SegmentDigest) {
  // The downs are the control-id set digest, then the proof-system and circuit info digests, with
  // no data words. An empty set contributes Digest::zero().
  SegmentReceiptVerifierParameters p{{}, kProofSystemInfo, kRv32imCircuitInfo};
  const Digest infos[] = {info_digest(kProofSystemInfo), info_digest(kRv32imCircuitInfo)};
  const Digest empty_downs[] = {Digest::zero(), infos[0], infos[1]};
  EXPECT_EQ(digest_of(p), tagged_struct("ornix.SegmentReceiptVerifierParameters", empty_downs, {}));

  // The set folds in ascending Digest order, whatever the insertion order.
  Digest lo = digest_of_byte(1);
  // hi starts as a copy of lo. Raising word 0 and clearing word 7 makes hi sort after lo by word
  // 0, even if a later word compares the other way.
  Digest hi = digest_of_byte(1);
  hi.words[0] += 1;
  hi.words[7] = 0;  // word 0 decides the order
  p.control_ids = {hi, lo};
  const Digest ordered[] = {lo, hi};
  EXPECT_EQ(control_id_set_digest(p.control_ids), tagged_fold("ornix.ControlIdSet", ordered));
  const Digest set_downs[] = {tagged_fold("ornix.ControlIdSet", ordered), infos[0], infos[1]};
  EXPECT_EQ(digest_of(p), tagged_struct("ornix.SegmentReceiptVerifierParameters", set_downs, {}));

  SegmentReceiptVerifierParameters other_circuit = p;
  other_circuit.circuit_info = ProtocolInfo("RV32IM:v2rev3___");
  // Changing only the circuit info changes the digest, so that down really enters it.
  EXPECT_NE(digest_of(other_circuit), digest_of(p));
}

TEST(VerifierParams, SuccinctDigest) {
  const Digest root = digest_of_byte(0x11);
  SuccinctReceiptVerifierParameters p{root, std::nullopt, kProofSystemInfo, kRecursionCircuitInfo};
  // An absent inner_control_root is hashed as control_root itself, so root appears twice before
  // the two info digests.
  const Digest downs[] = {root, root, info_digest(kProofSystemInfo), info_digest(kRecursionCircuitInfo)};
  EXPECT_EQ(digest_of(p), tagged_struct("ornix.SuccinctReceiptVerifierParameters", downs, {}));
  SuccinctReceiptVerifierParameters same_inner = p;
  // Setting the inner root explicitly to the same value gives the same digest, so absent and equal
  // cannot be told apart by digest.
  same_inner.inner_control_root = root;
  EXPECT_EQ(digest_of(same_inner), digest_of(p));
  same_inner.inner_control_root = digest_of_byte(0x12);
  EXPECT_NE(digest_of(same_inner), digest_of(p));
  SuccinctReceiptVerifierParameters other_system = p;
  other_system.proof_system_info = ProtocolInfo("ORNIX_STARK:v2__");
  EXPECT_NE(digest_of(other_system), digest_of(p));
}

// A Groth16 key stub with a fixed digest whose verify rejects every proof; only its digest matters
// to parameter hashing.
class KeyWithDigest : public Groth16VerifyingKey {
 public:
  explicit KeyWithDigest(Digest d) : d_(d) {}
  Digest digest() const override { return d_; }
  Outcome verify(std::span<const uint8_t>, const Digest&, const Digest&, const Digest&) const override {
    return Outcome::kInvalidProof;
  }

 private:
  Digest d_;
};

TEST(VerifierParams, Groth16AndCompositeDigests) {
  Groth16ReceiptVerifierParameters g{std::make_shared<KeyWithDigest>(digest_of_byte(0x33)), digest_of_byte(0x31),
                                     digest_of_byte(0x32)};
  // The key is the first field, but its digest is the last down; the two plain digests come first.
  const Digest gdowns[] = {digest_of_byte(0x31), digest_of_byte(0x32), digest_of_byte(0x33)};
  const Digest gd = tagged_struct("ornix.Groth16ReceiptVerifierParameters", gdowns, {});
  EXPECT_EQ(digest_of(g), gd);

  const SegmentReceiptVerifierParameters seg{{}, kProofSystemInfo, kRv32imCircuitInfo};
  const SuccinctReceiptVerifierParameters suc{digest_of_byte(0x11), std::nullopt, kProofSystemInfo,
                                              kRecursionCircuitInfo};
  CompositeReceiptVerifierParameters values{MaybePruned<SegmentReceiptVerifierParameters>::from_value(seg),
                                            MaybePruned<SuccinctReceiptVerifierParameters>::from_value(suc),
                                            MaybePruned<Groth16ReceiptVerifierParameters>::from_value(g)};
  // Every part here is given only as a digest. The composite digest must match the one built from
  // values, since each MaybePruned contributes its digest either way.
  CompositeReceiptVerifierParameters digests{
      MaybePruned<SegmentReceiptVerifierParameters>::from_digest(digest_of(seg)),
      MaybePruned<SuccinctReceiptVerifierParameters>::from_digest(digest_of(suc)),
      MaybePruned<Groth16ReceiptVerifierParameters>::from_digest(gd)};
  const Digest cdowns[] = {digest_of(seg), digest_of(suc), gd};
  EXPECT_EQ(digest_of(values), tagged_struct("ornix.CompositeReceiptVerifierParameters", cdowns, {}));
  EXPECT_EQ(digest_of(digests), digest_of(values));
}

TEST(HashSuites, LookupByExactName) {
  // The BN254 suite is looked up as "poseidon_254" but names itself "poseidon254".
  const std::pair<const char*, const char*> names[] = {
      {"poseidon2", "poseidon2"}, {"sha-256", "sha-256"}, {"blake2b", "blake2b"}, {"poseidon_254", "poseidon254"}};
  for (const auto& [lookup, name] : names) {
    auto suite = hash_suite_from_name(lookup);
    ASSERT_TRUE(suite.has_value()) << lookup;
    EXPECT_EQ(suite->name, name);
  }
  // Lookup is exact: a different letter case or a dropped hyphen finds nothing.
  EXPECT_FALSE(hash_suite_from_name("Poseidon2").has_value());
  EXPECT_FALSE(hash_suite_from_name("sha256").has_value());
  EXPECT_EQ(unsupported_hash_suite_error("md5").message(), "unsupported hash suite: md5");
}

TEST(ProverOpts, StandardValues) {
  DevModeEnv env(nullptr);
  const ProverOpts d = ProverOpts::default_opts();
  EXPECT_EQ(d.hashfn, "poseidon2");
  EXPECT_FALSE(d.extra_flag);
  EXPECT_EQ(d.receipt_kind, ReceiptKind::Composite);
  EXPECT_EQ(d.max_segment_po2, 22u);
  EXPECT_EQ(d.control_ids.size(), kAllowedRecursionControlIds.size());
  ProverOpts s = ProverOpts::succinct();
  EXPECT_EQ(s.receipt_kind, ReceiptKind::Succinct);
  // The succinct preset differs from the default only in receipt_kind, so resetting that field
  // makes the two compare equal.
  s.receipt_kind = ReceiptKind::Composite;
  EXPECT_EQ(s, d);
}

}  // namespace
}  // namespace ornix
