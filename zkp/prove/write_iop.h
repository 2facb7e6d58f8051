// The prover transcript: the seal under construction and the Fiat-Shamir generator. Nothing
// written reaches the generator by itself; whatever must bind later challenges is mixed
// explicitly as a digest (commit).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zkp/verify/protocol_info.h"
#include "core/digest.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

class WriteIop {
 public:
  explicit WriteIop(const RngFactory& rng_factory) : rng_(rng_factory.new_rng()) {}

  // Plain 32-bit integers (the version word, po2).
  void write_words(std::span<const uint32_t> words);
  // Field elements as their Montgomery words, unchanged.
  void write_elems(std::span<const Fp> elems);
  // Extension elements, four words each, component 0 first.
  void write_ext_elems(std::span<const FpExt> elems);
  void write_digests(std::span<const Digest> digests);

  void commit(const Digest& d) { rng_->mix(d); }
  uint32_t random_bits(uint32_t bits) { return rng_->random_bits(bits); }
  Fp random_elem() { return rng_->random_elem(); }
  FpExt random_ext_elem() { return rng_->random_ext_elem(); }

  size_t size() const { return proof_.size(); }
  std::span<const uint32_t> proof() const { return proof_; }
  // Hands the seal over; the transcript is empty afterwards.
  std::vector<uint32_t> take_proof() { return std::move(proof_); }

 private:
  std::vector<uint32_t> proof_;
  std::unique_ptr<Rng> rng_;
};

// Mixes the digests of the proof-system tag and then of the circuit's tag, as every driver
// does first (the verifier's absorb_infos).
void absorb_protocol_infos(WriteIop& iop, const HashFn& hash, const ProtocolInfo& circuit_tag);

// Mixes the digest of (outputs, po2) and then writes the outputs and po2: the seal header
// that the verifier's read_outputs reads. po2 is hashed as the plain integer it is.
void write_seal_header(WriteIop& iop, const HashFn& hash, std::span<const Fp> outputs, uint32_t po2);

}  // namespace ornix
