// The Groth16 seal: points A (G1), B (G2) and C (G1) as 32-byte big-endian coordinate lists,
// and its 256-byte form A x, A y, B x.c1, B x.c0, B y.c1, B y.c0, C x, C y.
#pragma once

#include <span>
#include <vector>

#include "groth16/src/types/u256_text.h"

namespace ornix::groth16 {

struct ProofJson;

inline constexpr size_t kSealBytes = 256;

struct Seal {
  std::vector<Bytes> a;               // [x, y]
  std::vector<std::vector<Bytes>> b;  // [[x.c1, x.c0], [y.c1, y.c0]]
  std::vector<Bytes> c;               // [x, y]

  // Every value in order; nothing padded or checked.
  Bytes to_vec() const;
  // The 256-byte form cut into its eight values: "Data length mismatch" for any other length.
  static Result<Seal> from_bytes(std::span<const uint8_t> bytes);
  // The proof points of the container's proof JSON, each row of pi_b swapped to c1 first.
  static Result<Seal> from_proof_json(ProofJson proof);

  bool operator==(const Seal&) const = default;
};

}  // namespace ornix::groth16
