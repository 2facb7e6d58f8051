// The "sha-256" hash suite: field-element hashing by raw SHA-256 compressions (no padding,
// no length) and the ShaRng generator.
#pragma once

#include <span>

#include "core/digest.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

class ShaHashFn final : public HashFn {
 public:
  Digest hash_pair(const Digest& a, const Digest& b) const override;
  // Stored (Montgomery) words as little-endian bytes, 16 elements per compression, the last
  // block zero-filled; an empty slice gives the initial chaining value.
  Digest hash_elem_slice(std::span<const Fp> elems) const override;
  Digest hash_ext_elem_slice(std::span<const FpExt> elems) const override;
  bool digest_is_canonical(const Digest&) const override { return true; }
};

// One compression of a's then b's bytes from the standard initial value.
Digest sha256_hash_pair(const Digest& a, const Digest& b);

// The suite record: name "sha-256".
HashSuite sha256_hash_suite();

}  // namespace ornix
