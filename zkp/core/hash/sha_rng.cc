/*
 * Hands out Fiat-Shamir words from two SHA-256 digests. next_word reads pool_a_'s eight words in
 * order, and when they run out step rebuilds both pools with pair compressions. mix XORs a digest
 * into pool_a_ and steps at once, so words after a mix always come from fresh pools.
 */
#include "zkp/core/hash/sha_rng.h"

#include <string_view>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/sha_suite.h"

namespace ornix {
namespace {

Digest hash_text(std::string_view text) {
  return sha256_hash_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace

ShaRng::ShaRng() : pool_a_(hash_text("Hello")), pool_b_(hash_text("World")) {}

void ShaRng::step() {
  pool_a_ = sha256_hash_pair(pool_a_, pool_b_);
  // This uses the pool_a_ just written, so swapping these two lines changes every later draw.
  pool_b_ = sha256_hash_pair(pool_a_, pool_b_);
  read_index_ = 0;
}

uint32_t ShaRng::next_word() {
  // read_index_ starts at 0, so the first eight words are SHA-256("Hello") itself, read before any
  // step.
  if (read_index_ == 8) step();
  return pool_a_.words[read_index_++];
}

void ShaRng::mix(const Digest& d) {
  for (size_t i = 0; i < 8; ++i) pool_a_.words[i] ^= d.words[i];
  // The step throws away any unread words of the old pool_a_.
  step();
}

uint32_t ShaRng::random_bits(uint32_t bits) {
  const uint32_t word = next_word();
  // A shift by 32 would be undefined, hence the separate branch. With bits 0 the mask is 0, but a
  // word is still consumed.
  return bits >= 32 ? word : word & ((uint32_t(1) << bits) - 1);
}

Fp ShaRng::random_elem() {
  // 192 random bits reduced modulo p, the first word most significant.
  uint64_t v = 0;
  // Horner's rule mod p: reducing after each word keeps v below p, so the shift by 32 stays within
  // 64 bits.
  for (int i = 0; i < 6; ++i) v = ((v << 32) | next_word()) % Fp::kP;
  return Fp(static_cast<uint32_t>(v));
}

FpExt ShaRng::random_ext_elem() {
  // Separate statements fix the draw order c0, c1, c2, c3, which arguments in a single call would
  // not guarantee.
  Fp c0 = random_elem();
  Fp c1 = random_elem();
  Fp c2 = random_elem();
  Fp c3 = random_elem();
  return FpExt(c0, c1, c2, c3);
}

}  // namespace ornix
