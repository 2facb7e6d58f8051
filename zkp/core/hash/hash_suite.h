// The hash-suite interface the prover, verifier and recursion programs are written against:
// a named pair of a hash function object and a factory of Fiat-Shamir generators.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/digest.h"
#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix {

class HashFn {
 public:
  virtual ~HashFn() = default;
  virtual Digest hash_pair(const Digest& a, const Digest& b) const = 0;
  virtual Digest hash_elem_slice(std::span<const Fp> elems) const = 0;
  virtual Digest hash_ext_elem_slice(std::span<const FpExt> elems) const = 0;
  virtual bool digest_is_canonical(const Digest& d) const = 0;
};

// The Fiat-Shamir generator.
class Rng {
 public:
  virtual ~Rng() = default;
  virtual void mix(const Digest& d) = 0;
  // Callers pass fewer than 32 bits.
  virtual uint32_t random_bits(uint32_t bits) = 0;
  virtual Fp random_elem() = 0;
  virtual FpExt random_ext_elem() = 0;
};

class RngFactory {
 public:
  virtual ~RngFactory() = default;
  virtual std::unique_ptr<Rng> new_rng() const = 0;
};

struct HashSuite {
  std::string name;
  std::shared_ptr<const HashFn> hashfn;
  std::shared_ptr<const RngFactory> rng;
};

// "poseidon2", "sha-256", "poseidon_254" or "blake2b"; nothing for any other name.
std::optional<HashSuite> hash_suite_by_name(std::string_view name);

}  // namespace ornix
