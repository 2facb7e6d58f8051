// The verifier transcript: reads seal words in order and replays the prover's Fiat-Shamir
// generator, mixing the same digests at the same points.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "zkp/verify/protocol_info.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/verify/verification_error.h"

namespace ornix {

// The proof-system tag absorbed first into every transcript.
inline constexpr ProtocolInfo kProofSystemInfo("ORNIX_STARK:v1__");

class ReadIop {
 public:
  ReadIop(std::span<const uint32_t> seal, const RngFactory& rng_factory)
      : seal_(seal), rng_(rng_factory.new_rng()) {}

  size_t remaining() const { return seal_.size() - cursor_; }

  // The next n words as they stand; fewer than n left: InvalidReceiptFormat, nothing taken.
  VerifyResult<std::span<const uint32_t>> read_words(size_t n);
  // The next n words as field elements, each at most 0x78000000.
  VerifyResult<std::span<const Fp>> read_elems(size_t n);
  // The next 4n words as n extension elements, component 0 first.
  VerifyResult<std::span<const FpExt>> read_ext_elems(size_t n);

  void commit(const Digest& d) { rng_->mix(d); }
  uint32_t random_bits(uint32_t bits) { return rng_->random_bits(bits); }
  Fp random_elem() { return rng_->random_elem(); }
  FpExt random_ext_elem() { return rng_->random_ext_elem(); }

 private:
  std::span<const uint32_t> seal_;
  size_t cursor_ = 0;
  std::unique_ptr<Rng> rng_;
};

// Element i is the field element of byte i of the tag.
std::array<Fp, 16> protocol_info_encode(const ProtocolInfo& info);

// Word w is canonical when w <= 0x78000000.
inline bool is_canonical_word(uint32_t w) { return w < Fp::kP; }

}  // namespace ornix
