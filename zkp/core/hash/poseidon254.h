// Poseidon over the BN254 scalar field, width 3, and the "poseidon_254" hash suite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/digest.h"
#include "zkp/core/hash/bn254_fr.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

// s0 is the capacity and the output; s1 and s2 are the rate.
using Poseidon254State = std::array<Bn254Fr, 3>;

inline constexpr size_t kPoseidon254Rounds = 50;     // 4 full, 42 partial, 4 full
inline constexpr size_t kPoseidon254FullHalf = 4;
inline constexpr size_t kPoseidon254Partial = kPoseidon254Rounds - 2 * kPoseidon254FullHalf;

// One partial round's matrix in sparse form: s0' = a s0 + v1 s1 + v2 s2, s1' = w1 s0 + s1,
// s2' = w2 s0 + s2.
struct Poseidon254Sparse {
  Bn254Fr a, v1, v2, w1, w2;
};

struct Poseidon254Constants {
  std::array<Bn254Fr, 3 * kPoseidon254Rounds> round;  // c(0) to c(149), three per round
  std::array<Bn254Fr, 9> matrix;                      // m(0) to m(8), row by row

  // The same permutation with cheap partial rounds, derived from the two tables above. The
  // partial rounds' constants on s1 and s2 are carried forward through the matrix (into the
  // first full round after them), so a partial round adds one constant to s0. Each partial
  // round's matrix is split into a sparse factor and one that leaves s0 alone and so
  // commutes with the S-box on s0; those factors are carried back into the matrix of the
  // last full round before the partial rounds.
  std::array<Bn254Fr, 9> matrix_before_partial;             // the matrix of round 3
  std::array<Bn254Fr, kPoseidon254Partial> partial_round;   // added to s0
  std::array<Poseidon254Sparse, kPoseidon254Partial> sparse;
  std::array<Bn254Fr, 3> round_after_partial;               // the constants of round 46
};

// Built on first use under a one-time guard and kept for the life of the process.
const Poseidon254Constants& poseidon254_constants();

// The permutation, in place.
void poseidon254_permute(Poseidon254State& state);

// Row r of the column-major matrix (element c at matrix[c * col_stride + r]) for r below
// `rows` gets hash_elem_slice of its `cols` elements; rows are hashed several at a time.
void poseidon254_hash_rows(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out);
// out[i] = hash_pair(in[2i], in[2i + 1]) for i below n; the ranges must not overlap. A digest
// not below r stops the process, as hash_pair does.
void poseidon254_hash_pairs(const Digest* in, size_t n, Digest* out);
// The flavour of the permutation kernels this processor runs ("avx512ifma", "adx" or
// "portable").
const char* poseidon254_kernel_name();

class Poseidon254HashFn final : public HashFn {
 public:
  Digest hash_pair(const Digest& a, const Digest& b) const override;
  // Eight elements per field element, base p with the first element lowest.
  Digest hash_elem_slice(std::span<const Fp> elems) const override;
  Digest hash_ext_elem_slice(std::span<const FpExt> elems) const override;
  // The digest's 256-bit little-endian value is below r.
  bool digest_is_canonical(const Digest& d) const override;
};

class Poseidon254Rng final : public Rng {
 public:
  void mix(const Digest& d) override;
  uint32_t random_bits(uint32_t bits) override;
  Fp random_elem() override;
  FpExt random_ext_elem() override;

 private:
  Poseidon254State state_{};
};

class Poseidon254RngFactory final : public RngFactory {
 public:
  std::unique_ptr<Rng> new_rng() const override { return std::make_unique<Poseidon254Rng>(); }
};

// A field element as a digest: its canonical value, 256-bit little-endian.
Digest poseidon254_digest(const Bn254Fr& x);
// The inverse; a digest whose value is not below r stops the process.
Bn254Fr poseidon254_digest_to_elem(const Digest& d);

// The suite record; its name is "poseidon254" (it is looked up as "poseidon_254").
HashSuite poseidon254_hash_suite();

}  // namespace ornix
