// Internal to the hash library: the multi-block compression kernels behind sha256.h and a
// streaming hasher that the claim digests use to hash without building a message buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zkp/core/hash/sha256.h"

namespace ornix::sha256_detail {

inline constexpr const auto& kRoundConstants = kSha256RoundConstants;

// Compresses `count` consecutive 64-byte blocks into the state, with the fastest kernel the
// processor supports.
void compress_blocks(Sha256State& state, const uint8_t* blocks, size_t count);

// The portable kernel, always available.
void compress_blocks_scalar(Sha256State& state, const uint8_t* blocks, size_t count);
// The SHA extensions kernel; call only when sha_extensions_available() is true.
void compress_blocks_shani(Sha256State& state, const uint8_t* blocks, size_t count);
bool sha_extensions_available();

// Standard SHA-256 over a message fed in pieces.
class Sha256Stream {
 public:
  void update(std::span<const uint8_t> bytes);
  Digest finish();

 private:
  Sha256State state_ = kSha256Init;
  uint8_t buffer_[64] = {};
  size_t buffered_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace ornix::sha256_detail
