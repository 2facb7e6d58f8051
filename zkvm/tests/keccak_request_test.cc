// What a Keccak request is refused for before anything is proved, and the reading of the
// claim digest from a seal's first 16 words.
#include "zkvm/host/server/prove/keccak/prove_keccak.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/fp.h"

namespace ornix {
namespace {

TEST(KeccakRequest, Po2OutsideTheCircuitsSizesIsRefused) {
  for (uint64_t po2 : {13u, 19u}) {
    const ProveKeccakRequest request{Digest::zero(), po2, Digest::zero(), {KeccakState{}}};
    auto r = prove_keccak(request);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "keccak po2 " + std::to_string(po2) + " out of range 14 to 18");
  }
}

TEST(KeccakRequest, ClaimDigestFromTheSealsHalfWords) {
  const Digest d{{0x01234567, 0x89ABCDEF, 0, 0xFFFFFFFF, 5, 6, 7, 0x10000}};
  std::vector<uint32_t> seal;
  for (uint32_t w : d.words)
    for (uint32_t half : {w & 0xFFFF, w >> 16}) seal.push_back(Fp(half).raw());
  seal.push_back(Fp(1u << 14).raw());
  seal.push_back(14);
  auto r = keccak_seal_claim_digest(seal);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, d);
  seal[9] = Fp(0x10000).raw();  // a half-word out of range
  auto bad = keccak_seal_claim_digest(seal);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), to_error(DecodeError::OutOfRange).message());
}

}  // namespace
}  // namespace ornix
