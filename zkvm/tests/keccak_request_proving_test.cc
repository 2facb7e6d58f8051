// A Keccak request at po2 14 through the prover: the seal publishes the request's claim
// digest and verifies, the lift stage is named as missing, and a request announcing another
// digest fails with both digests after proving.
#include <gtest/gtest.h>

#include <random>

#include "zkvm/host/server/prove/keccak/prove_keccak.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/session_claim.h"

namespace ornix {
namespace {

ProveKeccakRequest request_of(size_t states) {
  std::mt19937_64 rng(states);
  ProveKeccakRequest r{Digest::zero(), 14, Digest{{1, 2, 3, 4, 5, 6, 7, 8}}, std::vector<KeccakState>(states)};
  for (KeccakState& s : r.inputs)
    for (uint64_t& lane : s) lane = rng();
  r.claim_digest = keccak_claim_digest(r);
  return r;
}

TEST(KeccakRequestProving, SealPublishesTheClaimAndTheLiftIsMissing) {
  const ProveKeccakRequest request = request_of(3);
  auto seal = prove_keccak_seal(request);
  ASSERT_TRUE(seal.ok()) << seal.error().to_string();
  EXPECT_EQ(*keccak_seal_claim_digest(*seal), request.claim_digest);

  auto receipt = LocalProverBackend(ProverOpts::default_opts()).prove_keccak(request);
  ASSERT_FALSE(receipt.ok());
  EXPECT_EQ(receipt.error().message(),
            local_stage_missing("the lift through the Keccak recursion programs").message());
}

TEST(KeccakRequestProving, AnotherClaimDigestIsAMismatch) {
  ProveKeccakRequest request = request_of(2);
  const Digest actual = request.claim_digest;
  request.claim_digest.words[7] ^= 1;
  auto r = prove_keccak_seal(request);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "keccak claim digest mismatch, expected: " + request.claim_digest.debug_string() +
                                     "\n, actual: " + actual.debug_string());
}

}  // namespace
}  // namespace ornix
