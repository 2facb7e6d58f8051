// The Fiat-Shamir generator of the "sha-256" suite: two digest pools stepped by the suite's
// pair compression, read one word at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "core/digest.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

class ShaRng final : public Rng {
 public:
  // pool_a = SHA-256("Hello"), pool_b = SHA-256("World"), nothing read yet.
  ShaRng();

  void mix(const Digest& d) override;
  uint32_t random_bits(uint32_t bits) override;
  Fp random_elem() override;
  FpExt random_ext_elem() override;

 private:
  void step();
  uint32_t next_word();

  Digest pool_a_;
  Digest pool_b_;
  uint32_t read_index_ = 0;  // 0 to 8 into pool_a_'s words
};

class ShaRngFactory final : public RngFactory {
 public:
  std::unique_ptr<Rng> new_rng() const override { return std::make_unique<ShaRng>(); }
};

}  // namespace ornix
