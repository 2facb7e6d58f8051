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

// The 64 round constants K of the standard.
inline constexpr std::array<uint32_t, 64> kSha256RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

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
