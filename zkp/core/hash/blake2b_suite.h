// The "blake2b" hash suite: Blake2b-256 over digests and big-endian field words, and the
// Blake2bRng generator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/digest.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

class Blake2bHashFn final : public HashFn {
 public:
  Digest hash_pair(const Digest& a, const Digest& b) const override;
  // Each element's stored (Montgomery) word as 4 big-endian bytes.
  Digest hash_elem_slice(std::span<const Fp> elems) const override;
  Digest hash_ext_elem_slice(std::span<const FpExt> elems) const override;
  bool digest_is_canonical(const Digest&) const override { return true; }
};

class Blake2bRng final : public Rng {
 public:
  void mix(const Digest& d) override;
  uint32_t random_bits(uint32_t bits) override;
  Fp random_elem() override;
  FpExt random_ext_elem() override;

 private:
  uint32_t next_word();

  std::array<uint8_t, 32> state_{};
};

class Blake2bRngFactory final : public RngFactory {
 public:
  std::unique_ptr<Rng> new_rng() const override { return std::make_unique<Blake2bRng>(); }
};

// The suite record: name "blake2b".
HashSuite blake2b_hash_suite();

}  // namespace ornix
