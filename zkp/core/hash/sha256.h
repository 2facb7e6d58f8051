// SHA-256: the raw block step, whole-message hashing and the block-level helpers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/digest.h"

namespace ornix {

using Sha256State = std::array<uint32_t, 8>;  // chaining words, as the standard defines them

inline constexpr Sha256State kSha256Init = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// One compression of a 64-byte block into the state.
void sha256_compress(Sha256State& state, const uint8_t block[64]);
// The same, with the block given as 16 big-endian message words.
void sha256_compress_words(Sha256State& state, const uint32_t block[16]);

// The chaining words written big-endian, as SHA-256 outputs its bytes.
Digest sha256_state_to_digest(const Sha256State& state);
Sha256State sha256_digest_to_state(const Digest& d);

// Standard SHA-256 of a byte string.
Digest sha256_hash_bytes(std::span<const uint8_t> bytes);

// Compresses `count` whole 64-byte blocks from the chaining value `chain`.
Digest sha256_compress_blocks(const Digest& chain, const uint8_t* blocks, size_t count);
// One compression of the block formed by two 32-byte halves.
Digest sha256_compress_halves(const Digest& chain, std::span<const uint8_t, 32> first,
                              std::span<const uint8_t, 32> second);

// The block hasher of the host command line: chaining value (absent = standard initial value)
// and the count of blocks compressed so far.
struct Sha256BlockHasher {
  std::optional<Digest> chain;
  uint32_t blocks = 0;
};
void sha256_hash_blocks(Sha256BlockHasher& hasher, const uint8_t* blocks, size_t count);

}  // namespace ornix
