// Succinct receipts made with a small recursion program that publishes a control root and a
// claim digest read from its input: the honest receipt verifies, and each damaged part fails
// with its verification error.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/program/control_id.h"
#include "circuit-recursion/program/recursion_prover.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/merkle_group.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/receipt/verifier_context.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using recursion::Cell;
using recursion::IopLayout;
using recursion::ProgramBuilder;
using Code = VerificationError::Code;

// Reads D8(root) and D16(claim digest) and publishes them as digests 0 and 1.
recursion::RecursionProgram digest_publisher() {
  ProgramBuilder b;
  // The input is read as an eight-word header for the root and then a sixteen-word header for the
  // claim digest, so Fixture::receipt must add its input in that order and in those counts.
  b.read_header(8, IopLayout::kOneWord);
  // The first body cell of the root header is the cell that finish takes as the published root;
  // the loop reads the other seven words of the eight and does not keep their cells.
  Cell root = b.read_body(true);
  for (int i = 1; i < 8; ++i) b.read_body(true);
  b.read_header(16, IopLayout::kOneWord);
  std::vector<Cell> halves;
  for (int i = 0; i < 16; ++i) halves.push_back(b.read_body(false));
  // highs holds each odd-indexed (high) half multiplied by the constant one; the sum of halves[0]
  // and highs[0] is the cell that finish publishes as the digest.
  const Cell x = b.konst(Fp(), Fp::one());
  std::vector<Cell> highs;
  for (int k = 0; k < 8; ++k) highs.push_back(b.mul(halves[2 * k + 1], x));
  Cell digest = b.add(halves[0], highs[0]);
  for (int k = 1; k < 8; ++k) b.add(halves[2 * k], highs[k]);
  recursion::RecursionProgram p = b.finish(root, digest).value();
  p.po2 = 11;
  return p;
}

// Members are built in declaration order, and the later ones depend on that: id needs suite and
// program, group needs allowed, and root needs group and suite. Assigning a member afterwards does
// not rebuild the members made from it.
struct Fixture {
  HashSuite suite = *hash_suite_by_name("poseidon2");
  recursion::RecursionProgram program = digest_publisher();
  Digest id = recursion::control_id(program, suite);
  // The recursion program's id sits between two other digests, so the group has more than one leaf
  // and the id's inclusion proof has real steps.
  std::vector<Digest> allowed = {testing::digest_of_byte(1), id, testing::digest_of_byte(2)};
  MerkleGroup group = MerkleGroup::create(allowed).value();
  Digest root = group.root(*suite.hashfn);
  ReceiptClaim claim = testing::rich_claim();

  // The default nullopt leaves the inner control root unset, so the receipt's published root must
  // be root itself; passing a digest lets a different published root verify.
  VerifierContext context(std::optional<Digest> inner = std::nullopt) const {
    VerifierContext ctx = VerifierContext::default_context();
    ctx.succinct_verifier_parameters =
        SuccinctReceiptVerifierParameters{root, inner, kProofSystemInfo, kRecursionCircuitInfo};
    return ctx;
  }

  // A receipt whose program published `published_root` and the half-words of `digest`.
  SuccinctReceipt<ReceiptClaim> receipt(const Digest& published_root, std::span<const uint32_t> halves) const {
    recursion::RecursionProver prover(program, "poseidon2");
    // The input follows digest_publisher's reads: the root as eight words, then each of the
    // sixteen halves as one word that holds that value as a field element.
    prover.add_input_digest(published_root, recursion::DigestForm::kWords);
    for (uint32_t h : halves) prover.add_words(std::vector<uint32_t>{Fp(h).raw()});
    auto out = prover.run();
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function that returns a
    // receipt.
    EXPECT_TRUE(out.ok()) << out.error().to_string();
    // The receipt's verifier_parameters are the digest of the context with no inner root, so a
    // test that checks under another context must rewrite them, or it fails on the parameters
    // first.
    const auto params = *context().succinct_verifier_parameters;
    return SuccinctReceipt<ReceiptClaim>{std::move(out->seal), id, MaybePruned<ReceiptClaim>::from_value(claim),
                                         "poseidon2", digest_of(params), group.get_proof(id, *suite.hashfn).value()};
  }
  SuccinctReceipt<ReceiptClaim> receipt(const Digest& published_root) const {
    std::vector<uint32_t> halves;
    // Each digest word is split low half first: 0x12345678 gives 0x5678, then 0x1234. Eight words
    // give the sixteen halves the program reads.
    for (uint32_t w : digest_of(claim).words) halves.insert(halves.end(), {w & 0xFFFF, w >> 16});
    return receipt(published_root, halves);
  }
};

// Wraps the succinct receipt as an inner receipt and checks only its integrity against ctx.
VerifyStatus check(const SuccinctReceipt<ReceiptClaim>& r, const VerifierContext& ctx) {
  return verify_inner_integrity(InnerReceipt<ReceiptClaim>{r}, ctx);
}

TEST(SuccinctSealTest, HonestReceiptVerifiesAndEachDamageFails) {
  const Fixture f;
  const SuccinctReceipt<ReceiptClaim> good = f.receipt(f.root);
  const VerifierContext ctx = f.context();
  ASSERT_TRUE(check(good, ctx).ok()) << check(good, ctx).error().message();
  // control_root folds the receipt's inclusion proof up from its control id, and for the honest
  // receipt it lands on the fixture's root.
  EXPECT_EQ(control_root(good).value(), f.root);

  struct Case {
    const char* what;
    void (*damage)(SuccinctReceipt<ReceiptClaim>&);
    Code code;
  };
  // Each case damages one part of a fresh copy of good. XOR-ing 2 into the proof index changes
  // which side the id's path is hashed on at one level.
  const Case cases[] = {
      {"seal word", [](auto& r) { r.seal[r.seal.size() / 3] ^= 4; }, Code::ProofInvalid},
      {"claim", [](auto& r) { r.claim = MaybePruned<ReceiptClaim>::from_digest(testing::digest_of_byte(3)); },
       Code::JournalDigestDiffers},
      {"control id", [](auto& r) { r.control_id.words[0] ^= 1; }, Code::ControlIdMismatch},
      {"inclusion-proof step", [](auto& r) { r.control_inclusion_proof.digests[2].words[5] ^= 1; },
       Code::ControlIdMismatch},
      {"inclusion-proof index", [](auto& r) { r.control_inclusion_proof.index ^= 2; }, Code::ControlIdMismatch},
      // A word the suite cannot hash fails as a wrong proof, without reaching the hash.
      {"inclusion-proof word of p", [](auto& r) { r.control_inclusion_proof.digests[2].words[5] = 0x78000001; },
       Code::ControlIdMismatch},
      {"inclusion-proof word of all ones", [](auto& r) { r.control_inclusion_proof.digests[7].words[0] = ~0u; },
       Code::ControlIdMismatch},
      {"verifier parameters", [](auto& r) { r.verifier_parameters.words[7] ^= 1; }, Code::VerifierParametersDiffer},
      {"hash suite", [](auto& r) { r.hashfn = "sha-512"; }, Code::HashSuiteInvalid},
      {"seal cut short", [](auto& r) { r.seal.pop_back(); }, Code::InvalidReceiptFormat},
      {"seal word appended", [](auto& r) { r.seal.push_back(0); }, Code::InvalidReceiptFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SuccinctReceipt<ReceiptClaim> bad = good;
    c.damage(bad);
    auto status = check(bad, ctx);
    // ASSERT ends the whole test at the first case that verifies anyway; SCOPED_TRACE names that
    // case.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), c.code) << status.error().message();
  }
}

TEST(SuccinctSealTest, ControlIdOutsideTheAllowedSetFails) {
  Fixture f;
  const SuccinctReceipt<ReceiptClaim> good = f.receipt(f.root);
  // A context whose group leaves the program out; the receipt's parameters match it.
  Fixture other;
  // The other fixture's group and root were already built from its default allowed set, so after
  // allowed is replaced both must be rebuilt by hand, in this order.
  other.allowed = {testing::digest_of_byte(1), testing::digest_of_byte(2)};
  other.group = MerkleGroup::create(other.allowed).value();
  other.root = other.group.root(*other.suite.hashfn);
  SuccinctReceipt<ReceiptClaim> r = good;
  // With the other context's parameter digest the receipt gets past the parameters check, so the
  // failure comes from the control id, whose fold does not reach the other root. The message names
  // the receipt's id, f.id.
  r.verifier_parameters = digest_of(*other.context().succinct_verifier_parameters);
  auto status = check(r, other.context());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code(), Code::ControlIdMismatch);
  EXPECT_EQ(status.error().message(), VerificationError::control_id_mismatch(f.id).message());
}

TEST(SuccinctSealTest, PublishedRootMustBeTheExpectedRoot) {
  const Fixture f;
  const Digest inner = testing::digest_of_byte(0x33);
  const SuccinctReceipt<ReceiptClaim> r = f.receipt(inner);
  // Under the outer root alone the published root is wrong.
  auto status = check(r, f.context());
  ASSERT_FALSE(status.ok());
  // The mismatch message names the published root, here inner, and not the receipt's control id.
  EXPECT_EQ(status.error().message(), VerificationError::control_id_mismatch(inner).message());
  // With the inner control root the same seal verifies; the id is still proved under the outer root.
  const VerifierContext with_inner = f.context(inner);
  SuccinctReceipt<ReceiptClaim> r2 = r;
  // The parameter digest covers the inner root, so it is recomputed for with_inner; the inclusion
  // proof is unchanged and still folds to f.root.
  r2.verifier_parameters = digest_of(*with_inner.succinct_verifier_parameters);
  EXPECT_TRUE(check(r2, with_inner).ok());
}

TEST(SuccinctSealTest, ClaimHalfWordAboveSixteenBitsIsMalformed) {
  const Fixture f;
  std::vector<uint32_t> halves(16, 0);
  // 0x10000 is 65536, one past 0xFFFF, the largest 16-bit half; the program still publishes it,
  // and the check reports a malformed receipt.
  halves[5] = 0x10000;
  auto status = check(f.receipt(f.root, halves), f.context());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code(), Code::InvalidReceiptFormat);
}

TEST(SuccinctSealTest, ControlRootFoldsWithTheReceiptsSuite) {
  // An empty seal is enough here, because control_root is computed from the id, the inclusion
  // proof and the hash suite name.
  SuccinctReceipt<Unknown> r{{}, testing::digest_of_byte(4), MaybePruned<Unknown>::from_digest(Digest{}), "sha-256",
                             Digest{}, testing::proof()};
  const HashSuite sha = *hash_suite_by_name("sha-256");
  EXPECT_EQ(control_root(r).value(),
            fold_merkle_proof(r.control_inclusion_proof, r.control_id, *sha.hashfn).value());
  r.hashfn = "md5";
  // A name that hash_suite_by_name does not know is reported as unsupported instead of being
  // folded.
  EXPECT_EQ(control_root(r).error().message(), "unsupported hash function: md5");
  // Under "poseidon2" a word of p or more in the id or in a proof digest is refused.
  r.hashfn = "poseidon2";
  r.control_id.words[0] = 0x78000001;
  EXPECT_EQ(control_root(r).error().message(), "merkle proof leaf is not a canonical digest");
  // 0x78000000, one below the refused word, passes as a leaf word, so the next error comes from
  // the last proof digest.
  r.control_id.words[0] = 0x78000000;
  r.control_inclusion_proof.digests.back().words[7] = 0x78000001;
  EXPECT_EQ(control_root(r).error().message(), "merkle proof digest is not canonical");
}

}  // namespace
}  // namespace ornix
