// A Keccak request at po2 14 through the prover and its lift: the seal publishes the request's
// claim digest, the lift receipt verifies under the Keccak control root with that claim, and
// damaged receipts fail; a request announcing another digest fails with both digests after
// proving.
#include <gtest/gtest.h>

#include <random>

#include "zkvm/host/server/prove/keccak/prove_keccak.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/recursion/recursion_run.h"

namespace ornix {
namespace {

// Seeds the generator with the state count, so each size always yields the same request. The claim
// digest is filled in last because keccak_claim_digest reads the finished request.
ProveKeccakRequest request_of(size_t states) {
  std::mt19937_64 rng(states);
  ProveKeccakRequest r{Digest::zero(), 14, *kBuiltinKeccakControlRoot, std::vector<KeccakState>(states)};
  for (KeccakState& s : r.inputs)
    for (uint64_t& lane : s) lane = rng();
  r.claim_digest = keccak_claim_digest(r);
  return r;
}

// Checks only the receipt's integrity, with the succinct parameters of the built-in Keccak control
// root.
VerifyStatus verify_lift(const SuccinctReceipt<Unknown>& r) {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.succinct_verifier_parameters = succinct_parameters(*kBuiltinKeccakControlRoot);
  InnerReceipt<Unknown> inner;
  inner.kind = r;
  return verify_inner_integrity(inner, ctx);
}

TEST(KeccakRequestProving, LiftReceiptVerifiesAndCarriesTheClaim) {
  const ProveKeccakRequest request = request_of(3);
  auto seal = prove_keccak_seal(request);
  ASSERT_TRUE(seal.ok()) << seal.error().to_string();
  // The digest read back from the seal must be the request's own claim digest.
  EXPECT_EQ(*keccak_seal_claim_digest(*seal), request.claim_digest);

  auto receipt = LocalProverBackend(ProverOpts::default_opts()).prove_keccak(request);
  ASSERT_TRUE(receipt.ok()) << receipt.error().to_string();
  EXPECT_EQ(*receipt->claim.pruned_if(), request.claim_digest);
  EXPECT_EQ(receipt->control_id, *keccak_lift_control_id(14));
  EXPECT_EQ(receipt->hashfn, "poseidon2");
  auto ok = verify_lift(*receipt);
  EXPECT_TRUE(ok.ok()) << ok.error().to_error().to_string();

  // Each copy changes one thing (a seal word, one claim bit, the control id of po2 15), and each
  // must fail verification.
  SuccinctReceipt<Unknown> seal_word = *receipt;
  seal_word.seal[40] ^= 1;
  EXPECT_FALSE(verify_lift(seal_word).ok());
  SuccinctReceipt<Unknown> claim = *receipt;
  Digest other = request.claim_digest;
  other.words[0] ^= 1;
  claim.claim = MaybePruned<Unknown>::from_digest(other);
  EXPECT_FALSE(verify_lift(claim).ok());
  SuccinctReceipt<Unknown> id = *receipt;
  id.control_id = *keccak_lift_control_id(15);
  EXPECT_FALSE(verify_lift(id).ok());
}

// Only po2 14 through 18 have lift programs; 13 and 19 are refused with their number in the
// message.
TEST(KeccakRequestProving, LiftProgramsCoverPo2From14To18) {
  for (uint32_t po2 : {13u, 19u}) {
    auto id = keccak_lift_control_id(po2);
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(id.error().message(), "po2 " + std::to_string(po2) + " out of range");
  }
  for (uint32_t po2 = 14; po2 <= 18; ++po2) EXPECT_TRUE(keccak_lift_control_id(po2).ok());
}

TEST(KeccakRequestProving, AnotherClaimDigestIsAMismatch) {
  ProveKeccakRequest request = request_of(2);
  const Digest actual = request.claim_digest;
  // Flips a bit of the announced digest, so proving goes ahead and the mismatch is reported with
  // both the announced and the computed digests.
  request.claim_digest.words[7] ^= 1;
  auto r = prove_keccak_seal(request);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "keccak claim digest mismatch, expected: " + request.claim_digest.debug_string() +
                                     "\n, actual: " + actual.debug_string());
}

}  // namespace
}  // namespace ornix
