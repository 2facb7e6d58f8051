// The Poseidon2 permutation over BabyBear, width 24, and the "poseidon2" hash suite.
//
// Digests of this suite are state positions 0-7 as stored, that is Montgomery words. The
// sponge overwrites the 16 rate positions (0-15) block by block; positions 16-23 are the
// capacity. There is no length or domain encoding: a short final block is zero-padded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/digest.h"
#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

inline constexpr size_t kPoseidon2Width = 24;
inline constexpr size_t kPoseidon2Rate = 16;
using Poseidon2State = std::array<Fp, kPoseidon2Width>;
static_assert(sizeof(Poseidon2State) == kPoseidon2Width * sizeof(uint32_t));

// The permutation, in place, on Montgomery-form elements (portable scalar code).
void poseidon2_permute(Poseidon2State& state);

// ---- Batched kernels for the prover's hot loops ----
//
// Each runs 16 states at a time in two groups of 8 64-bit AVX-512 lanes when the processor has
// AVX-512 IFMA, else 16 in 32-bit AVX-512 lanes when it has AVX-512F, else 8 in AVX2 lanes when
// it has AVX2 (checked once, at run time), else portable scalar code; all give identical
// results. None allocates. Any count is accepted; a count that is not a multiple of the lane
// count fills the last group of lanes with padding whose results are dropped.

// Permutes states[0..n) in place. Same result as poseidon2_permute on each state.
void poseidon2_permute_batch(Poseidon2State* states, size_t n);

// Row digests of a column-major matrix of `rows` rows and `cols` columns: element (r, c) is
// matrix[c * col_stride + r], with col_stride >= rows (col_stride == rows for a dense
// matrix; a larger stride lets a caller hash a band of rows of a taller matrix). out[r]
// receives hash_elem_slice of row r, that is of (matrix[r], matrix[col_stride + r], ...,
// matrix[(cols - 1) * col_stride + r]); out must have room for `rows` digests. Zero columns
// give every row the digest of the empty slice.
void poseidon2_hash_rows(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out);

// One Merkle level: out[i] = hash_pair(in[2 * i], in[2 * i + 1]) for i in [0, n), so `in`
// holds 2 * n digests (children 2i and 2i + 1 side by side) and `out` n digests. The two
// ranges must not overlap. A word above 0x78000000 in any input digest stops the process
// with "assertion failed: elem.is_reduced()".
void poseidon2_hash_pairs(const Digest* in, size_t n, Digest* out);

// True when the batched kernels above run on vector instructions.
bool poseidon2_simd_enabled();
// The flavour they run on: "avx512ifma", "avx512", "avx2" or "portable".
const char* poseidon2_kernel_name();

// ---- The "poseidon2" suite ----

class Poseidon2HashFn final : public HashFn {
 public:
  // A word above 0x78000000 in a or b stops the process with
  // "assertion failed: elem.is_reduced()".
  Digest hash_pair(const Digest& a, const Digest& b) const override;
  Digest hash_elem_slice(std::span<const Fp> elems) const override;
  // The slice flattened into components c0, c1, c2, c3 of each element in order.
  Digest hash_ext_elem_slice(std::span<const FpExt> elems) const override;
  // Every word at most 0x78000000.
  bool digest_is_canonical(const Digest& d) const override;
};

// The Fiat-Shamir generator: hands out the 16 rate positions of its state, permuting first
// whenever all 16 have been read. A new generator has the all-zero state, so its first
// element is zero.
class Poseidon2Rng final : public Rng {
 public:
  // Permutes first when anything was read since the last permutation, adds the digest words
  // (as Montgomery words) to positions 0-7, and permutes.
  void mix(const Digest& d) override;
  // Always draws four elements; the first nonzero canonical value among them (or zero),
  // keeping its low `bits` bits.
  uint32_t random_bits(uint32_t bits) override;
  Fp random_elem() override;
  // Four elements in order as c0 to c3.
  FpExt random_ext_elem() override;

 private:
  Poseidon2State state_{};
  size_t read_index_ = 0;
};

class Poseidon2RngFactory final : public RngFactory {
 public:
  std::unique_ptr<Rng> new_rng() const override;
};

// The suite record: name "poseidon2", a new hash function object and a new factory.
HashSuite poseidon2_hash_suite();

}  // namespace ornix
