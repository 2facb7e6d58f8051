/*
 * Implements the Blake2b compression function and a streaming Blake2b hasher with a 32-byte
 * output. Blake2b256 starts from the initialisation vector with the parameter word XORed into its
 * first word, and gathers input into a 128-byte buffer. compress_buffer advances the 128-bit byte
 * counter (t0_, t1_) before each call to blake2b_compress. update compresses a full buffer only
 * when more input follows, so finish always has a block left to mark as last. finish zero-pads
 * that block and reads out the first four state words.
 */
#include "zkp/core/hash/blake2b.h"

#include <algorithm>
#include <cstring>

namespace ornix {
namespace {

// The message word schedule: row r lists the order in which round r feeds the 16 message words to
// mix. The 12 rounds use ten distinct rows, so rows 10 and 11 repeat rows 0 and 1.
constexpr uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// n must lie in 1..63, since n = 0 would shift by 64. The shown callers pass only 32, 24, 16 and
// 63.
constexpr uint64_t rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Assembles the word little-endian from the highest byte down, so bytes 01 02 … 08 give
// 0x0807060504030201.
inline uint64_t load_le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void mix(uint64_t v[16], int a, int b, int c, int d, uint64_t x, uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = rotr(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = rotr(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = rotr(v[b] ^ v[c], 63);
}

// Parameter block word 0 for a 32-byte digest, no key, fanout 1, depth 1.
constexpr uint64_t kParam32 = 0x01010000 | 32;

}  // namespace

void blake2b_compress(Blake2bState& h, const uint8_t block[128], uint64_t t0, uint64_t t1,
                      bool last) {
  uint64_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le64(block + 8 * i);
  uint64_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h[i];
    v[i + 8] = kBlake2bIv[i];
  }
  // The counter counts bytes up to and including this block; a one-shot 200-byte message passes
  // 128 and then 200.
  v[12] ^= t0;
  v[13] ^= t1;
  if (last) v[14] = ~v[14];
  for (int r = 0; r < 12; ++r) {
    const uint8_t* s = kSigma[r];
    mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  // Feed-forward: both halves of the working vector fold back into h, so the function cannot be
  // inverted from h alone.
  for (int i = 0; i < 8; ++i) h[i] ^= v[i] ^ v[i + 8];
}

Blake2b256::Blake2b256() : h_(kBlake2bIv) { h_[0] ^= kParam32; }

void Blake2b256::compress_buffer(bool last) {
  t0_ += buffered_;
  // Unsigned wrap means the low word overflowed, so the carry goes into the high word.
  if (t0_ < buffered_) ++t1_;
  blake2b_compress(h_, buffer_, t0_, t1_, last);
  buffered_ = 0;
}

void Blake2b256::update(std::span<const uint8_t> bytes) {
  // The final block, full or not, is held back until finish() so that it gets the last flag.
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    // Placed before the copy, not after, so input of exactly 128 bytes leaves a full buffer for
    // finish.
    if (buffered_ == sizeof(buffer_)) compress_buffer(false);
    const size_t take = std::min(n, sizeof(buffer_) - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
  }
}

Digest Blake2b256::finish() {
  // An empty message still compresses one all-zero block, with counter 0 and the last flag.
  std::memset(buffer_ + buffered_, 0, sizeof(buffer_) - buffered_);
  compress_buffer(true);
  std::array<uint8_t, 32> out;
  // Little-endian output: byte i is byte i % 8 of word i / 8.
  for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(h_[i / 8] >> (8 * (i % 8)));
  return Digest::from_bytes(out);
}

Digest blake2b256_hash_bytes(std::span<const uint8_t> bytes) {
  Blake2b256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

}  // namespace ornix
