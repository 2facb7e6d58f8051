/*
 * Builds the "blake2b" hash suite on Blake2b256. hash_pair hashes the two digests' bytes back to
 * back. The element hashes write each field word big-endian into a local buffer that is hashed 64
 * words at a time. Blake2bRng keeps a 32-byte state that each mix and each draw replaces with a
 * hash, so every output depends on the whole sequence of earlier calls.
 */
#include "zkp/core/hash/blake2b_suite.h"

#include <algorithm>
#include <cstring>

#include "zkp/core/hash/blake2b.h"

namespace ornix {
namespace {

Digest hash_words_be(const Fp* words, size_t count) {
  Blake2b256 hasher;
  uint8_t buf[256];
  while (count > 0) {
    // 256 bytes hold 64 words; 100 words go in as 64 and then 36. A count of zero hashes the empty
    // message.
    const size_t n = std::min(count, sizeof(buf) / 4);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t w = words[i].raw();
      buf[4 * i] = static_cast<uint8_t>(w >> 24);
      buf[4 * i + 1] = static_cast<uint8_t>(w >> 16);
      buf[4 * i + 2] = static_cast<uint8_t>(w >> 8);
      buf[4 * i + 3] = static_cast<uint8_t>(w);
    }
    hasher.update({buf, 4 * n});
    words += n;
    count -= n;
  }
  return hasher.finish();
}

}  // namespace

Digest Blake2bHashFn::hash_pair(const Digest& a, const Digest& b) const {
  Blake2b256 hasher;
  hasher.update(a.bytes());
  hasher.update(b.bytes());
  return hasher.finish();
}

Digest Blake2bHashFn::hash_elem_slice(std::span<const Fp> elems) const {
  return hash_words_be(elems.data(), elems.size());
}

Digest Blake2bHashFn::hash_ext_elem_slice(std::span<const FpExt> elems) const {
  static_assert(sizeof(FpExt) == 4 * sizeof(Fp));
  // The components c0 to c3 lie in order in memory.
  return hash_words_be(reinterpret_cast<const Fp*>(elems.data()), 4 * elems.size());
}

uint32_t Blake2bRng::next_word() {
  state_ = blake2b256_hash_bytes(state_).bytes();
  return uint32_t(state_[0]) << 24 | uint32_t(state_[1]) << 16 | uint32_t(state_[2]) << 8 |
         uint32_t(state_[3]);
}

void Blake2bRng::mix(const Digest& d) {
  Blake2b256 hasher;
  hasher.update(state_);
  hasher.update(d.bytes());
  state_ = hasher.finish().bytes();
}

uint32_t Blake2bRng::random_bits(uint32_t bits) {
  const uint32_t word = next_word();
  // A full word is returned directly for 32 or more bits, since shifting by 32 would be undefined.
  // bits = 5 gives mask 0x1F, and bits = 0 gives 0.
  return bits >= 32 ? word : word & ((uint32_t(1) << bits) - 1);
}

Fp Blake2bRng::random_elem() {
  uint64_t v = 0;
  // Folds six words as a base-2^32 number, reducing modulo Fp::kP after every step so the next
  // shift starts from a reduced value.
  for (int i = 0; i < 6; ++i) v = ((v << 32) | next_word()) % Fp::kP;
  return Fp(static_cast<uint32_t>(v));
}

FpExt Blake2bRng::random_ext_elem() {
  // Separate statements fix the draw order c0 to c3; constructor arguments would be evaluated in
  // an unspecified order.
  Fp c0 = random_elem();
  Fp c1 = random_elem();
  Fp c2 = random_elem();
  Fp c3 = random_elem();
  return FpExt(c0, c1, c2, c3);
}

HashSuite blake2b_hash_suite() {
  return HashSuite{"blake2b", std::make_shared<Blake2bHashFn>(),
                   std::make_shared<Blake2bRngFactory>()};
}

}  // namespace ornix
