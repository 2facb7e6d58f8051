// Test helper: OpenSSL's SHA-256 as an independent reference, including its raw block
// transform for the unpadded compressions.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED  // SHA256_Transform is the only raw compression it offers
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/digest.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::test_support {

inline Digest openssl_sha256(std::span<const uint8_t> bytes) {
  std::array<uint8_t, 32> out;
  SHA256(bytes.data(), bytes.size(), out.data());
  return Digest::from_bytes(out);
}

// Compresses whole 64-byte blocks from `state` with OpenSSL's transform.
inline Sha256State openssl_compress(Sha256State state, std::span<const uint8_t> blocks) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  for (size_t i = 0; i < 8; ++i) ctx.h[i] = state[i];
  for (size_t off = 0; off + 64 <= blocks.size(); off += 64) SHA256_Transform(&ctx, blocks.data() + off);
  for (size_t i = 0; i < 8; ++i) state[i] = ctx.h[i];
  return state;
}

// The bytes 0, 1, 2, ... (mod 251), a pattern with no period of a power of two.
inline std::vector<uint8_t> pattern_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}

inline std::span<const uint8_t> text_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace ornix::test_support
