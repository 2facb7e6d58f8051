// Whole-message SHA-256, the chaining-value conversions and the block-level helpers.
#include "zkp/core/hash/sha256.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/fatal.h"
#include "zkp/core/hash/sha256_impl.h"

namespace ornix {
namespace sha256_detail {

void compress_blocks(Sha256State& state, const uint8_t* blocks, size_t count) {
  // The kernel is picked on the first call and kept in a function-local static, so the processor
  // check runs once.
  static const auto kernel = sha_extensions_available() ? compress_blocks_shani
                                                         : compress_blocks_scalar;
  kernel(state, blocks, count);
}

void Sha256Stream::update(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;  // its data pointer may be null, which memcpy must not see
  total_bytes_ += bytes.size();
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  // A partial buffer is topped up first: with 60 buffered and 10 new bytes, 4 complete the block,
  // it is compressed, and the other 6 end up buffered below.
  if (buffered_ != 0) {
    size_t take = std::min(n, sizeof(buffer_) - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    n -= take;
    if (buffered_ < sizeof(buffer_)) return;
    compress_blocks(state_, buffer_, 1);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the input; a count of 0 leaves the state unchanged.
  size_t whole = n / 64;
  compress_blocks(state_, p, whole);
  p += 64 * whole;
  n -= 64 * whole;
  // Fewer than 64 bytes remain here, kept for the next update or for finish.
  std::memcpy(buffer_, p, n);
  buffered_ = n;
}

Digest Sha256Stream::finish() {
  // The 0x80 marker, zero fill and the 64-bit big-endian bit length, in one or two blocks.
  const uint64_t bit_length = total_bytes_ * 8;
  uint8_t tail[128] = {};
  std::memcpy(tail, buffer_, buffered_);
  tail[buffered_] = 0x80;
  // The marker and 8 length bytes fit after at most 55 buffered bytes: 55 gives one block, 56
  // needs two.
  const size_t tail_blocks = buffered_ + 1 + 8 <= 64 ? 1 : 2;
  // The length goes big-endian into the last 8 bytes of the final tail block; the bytes between
  // stay zero from the initializer.
  for (int i = 0; i < 8; ++i)
    tail[64 * tail_blocks - 1 - i] = static_cast<uint8_t>(bit_length >> (8 * i));
  compress_blocks(state_, tail, tail_blocks);
  return sha256_state_to_digest(state_);
}

}  // namespace sha256_detail

void sha256_compress(Sha256State& state, const uint8_t block[64]) {
  sha256_detail::compress_blocks(state, block, 1);
}

void sha256_compress_words(Sha256State& state, const uint32_t block[16]) {
  uint8_t bytes[64];
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 4; ++j) bytes[4 * i + j] = static_cast<uint8_t>(block[i] >> (24 - 8 * j));
  sha256_detail::compress_blocks(state, bytes, 1);
}

Digest sha256_state_to_digest(const Sha256State& state) {
  Digest d;
  // On a little-endian host the swap leaves each word's bytes in memory in big-endian order.
  for (size_t i = 0; i < 8; ++i) d.words[i] = __builtin_bswap32(state[i]);
  return d;
}

Sha256State sha256_digest_to_state(const Digest& d) {
  Sha256State s;
  for (size_t i = 0; i < 8; ++i) s[i] = __builtin_bswap32(d.words[i]);
  return s;
}

Digest sha256_hash_bytes(std::span<const uint8_t> bytes) {
  sha256_detail::Sha256Stream stream;
  stream.update(bytes);
  return stream.finish();
}

Digest sha256_compress_blocks(const Digest& chain, const uint8_t* blocks, size_t count) {
  Sha256State state = sha256_digest_to_state(chain);
  sha256_detail::compress_blocks(state, blocks, count);
  return sha256_state_to_digest(state);
}

Digest sha256_compress_halves(const Digest& chain, std::span<const uint8_t, 32> first,
                              std::span<const uint8_t, 32> second) {
  uint8_t block[64];
  std::memcpy(block, first.data(), 32);
  // The block is first followed by second, compressed once with no padding.
  std::memcpy(block + 32, second.data(), 32);
  return sha256_compress_blocks(chain, block, 1);
}

void sha256_hash_blocks(Sha256BlockHasher& hasher, const uint8_t* blocks, size_t count) {
  // The block counter is 32 bits, so a single call may not exceed its range.
  if (count > std::numeric_limits<uint32_t>::max())
    fatal("sha256_hash_blocks: more than 4294967295 blocks in one call");
  hasher.blocks += static_cast<uint32_t>(count);  // wraps around, as the counter is 32 bits
  // The kernels read the blocks byte-wise, so unaligned data needs no copy.
  const Digest chain = hasher.chain.value_or(sha256_state_to_digest(kSha256Init));
  hasher.chain = sha256_compress_blocks(chain, blocks, count);
}

}  // namespace ornix
