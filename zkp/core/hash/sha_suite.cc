/*
 * Hashes field-element slices by running their raw in-memory bytes through SHA-256 compressions,
 * with no padding block and no length. A digest pair takes one compression. Both are bundled with
 * ShaRngFactory into the suite record. Both the hashing and the generator rest on the same pair
 * compression.
 */
#include "zkp/core/hash/sha_suite.h"

#include <bit>
#include <cstring>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/sha256_impl.h"
#include "zkp/core/hash/sha_rng.h"

namespace ornix {
namespace {

static_assert(std::endian::native == std::endian::little,
              "field elements are hashed as their in-memory little-endian words");
// These sizes fix the packing at 16 Fp or 4 FpExt per 64-byte block.
static_assert(sizeof(Fp) == 4 && sizeof(FpExt) == 16);

// Whole blocks straight from memory, then the rest in a zero-filled block.
Digest compress_zero_filled(const uint8_t* bytes, size_t size) {
  Sha256State state = kSha256Init;
  const size_t whole = size / 64;
  sha256_detail::compress_blocks(state, bytes, whole);
  // Example: 20 Fp are 80 bytes. One whole block is compressed from memory, and the 16 remaining
  // bytes go into a second, zeroed block.
  const size_t rest = size - 64 * whole;
  if (rest != 0) {
    uint8_t block[64] = {};
    std::memcpy(block, bytes + 64 * whole, rest);
    sha256_detail::compress_blocks(state, block, 1);
  }
  return sha256_state_to_digest(state);
}

}  // namespace

Digest sha256_hash_pair(const Digest& a, const Digest& b) {
  // The chaining value passed in is kSha256Init turned into a Digest, which is the form
  // sha256_compress_halves takes.
  return sha256_compress_halves(sha256_state_to_digest(kSha256Init), a.bytes(), b.bytes());
}

Digest ShaHashFn::hash_pair(const Digest& a, const Digest& b) const {
  return sha256_hash_pair(a, b);
}

Digest ShaHashFn::hash_elem_slice(std::span<const Fp> elems) const {
  // size_bytes counts 4 bytes per element. For an empty slice both whole and rest are 0, no
  // compression runs, and the initial state is returned.
  return compress_zero_filled(reinterpret_cast<const uint8_t*>(elems.data()), elems.size_bytes());
}

Digest ShaHashFn::hash_ext_elem_slice(std::span<const FpExt> elems) const {
  return compress_zero_filled(reinterpret_cast<const uint8_t*>(elems.data()), elems.size_bytes());
}

HashSuite sha256_hash_suite() {
  // Every new_rng call yields a ShaRng that starts from the same two pools.
  return HashSuite{"sha-256", std::make_shared<ShaHashFn>(), std::make_shared<ShaRngFactory>()};
}

}  // namespace ornix
