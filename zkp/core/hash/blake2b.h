// Blake2b (RFC 7693): the compression function F, which recursion programs need on its own,
// and unkeyed hashing with a 32-byte output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/digest.h"

namespace ornix {

using Blake2bState = std::array<uint64_t, 8>;

// The initialisation vector (the SHA-512 initial value).
inline constexpr Blake2bState kBlake2bIv = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// F(h, m, t, f): compresses one 128-byte block into h; t0 and t1 are the low and high words of
// the byte counter including this block, `last` marks the final block.
void blake2b_compress(Blake2bState& h, const uint8_t block[128], uint64_t t0, uint64_t t1,
                      bool last);

// Unkeyed Blake2b with a 32-byte digest over a message fed in pieces.
class Blake2b256 {
 public:
  Blake2b256();
  void update(std::span<const uint8_t> bytes);
  Digest finish();

 private:
  void compress_buffer(bool last);

  Blake2bState h_;
  uint8_t buffer_[128] = {};
  size_t buffered_ = 0;
  uint64_t t0_ = 0, t1_ = 0;
};

Digest blake2b256_hash_bytes(std::span<const uint8_t> bytes);

}  // namespace ornix
