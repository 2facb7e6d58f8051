// Shorthands of the recursion circuit's term tables: where the row-kind blocks stand in the
// row's chain, the product of extension values lane by lane, and the Poseidon2 constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zkp/core/hash/poseidon2_constants.h"
#include "zkp/prove/tests/chain_terms/cell_expr.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"

namespace ornix::chain_terms::rec {

// Exponents of the row-kind blocks in the row's chain.
inline constexpr size_t kMicroBlock = 0, kMacroBlock = 363, kLoadBlock = 501, kFullBlock = 533, kPartialBlock = 629,
                        kOutputBlock = 696, kCheckedBlock = 760;

// A macro-op sub-block's item by the exponent its description lists (the sum of the exponents
// along its nesting): the sub-block at relative position q of the macro-op block, and within
// it, for a nested block, the nested block's relative position r.
inline Path macro_term(size_t q, size_t listed) { return {kMacroBlock, q, listed - kMacroBlock - q}; }
inline Path macro_nested_term(size_t q, size_t r, size_t listed) {
  return {kMacroBlock, q, r, listed - kMacroBlock - q - r};
}

// A sum of 2^i times the cells first, first + step, ... (count of them), lowest first.
inline X weighted_bits(size_t first, size_t count, size_t step = 1, size_t back = 0) {
  X sum = d(first, back);
  for (size_t i = 1; i < count; ++i) sum = sum + pow2(static_cast<unsigned>(i)) * d(first + step * i, back);
  return sum;
}

// An extension value as four lane expressions, lane k the coefficient of x^k.
using Lanes = std::array<X, 4>;

inline Lanes data_lanes(size_t first) { return {d(first), d(first + 1), d(first + 2), d(first + 3)}; }

// The lanes of f·g in Fp[x]/(x^4 + 11).
inline Lanes ext_product(const Lanes& f, const Lanes& g) {
  const X n11 = -11;
  return {f[0] * g[0] + (f[1] * g[3] + f[2] * g[2] + f[3] * g[1]) * n11,
          f[0] * g[1] + f[1] * g[0] + (f[2] * g[3] + f[3] * g[2]) * n11,
          f[0] * g[2] + f[1] * g[1] + f[2] * g[0] + f[3] * g[3] * n11,
          f[0] * g[3] + f[1] * g[2] + f[2] * g[1] + f[3] * g[0]};
}

// The Poseidon2 rows' state: cell j as the row before left it and as this row hands it on.
using State = std::array<X, 24>;
inline X prev_state(size_t j) { return d(90 + j, 1); }
inline X state(size_t j) { return d(90 + j); }

// Round constant RC[r][j] of the width-24 Poseidon2 permutation.
inline X round_constant(size_t r, size_t j) { return X(kPoseidon2RoundConstants[r][j]); }

// Cell j of the external layer M_E applied to a state of expressions.
inline X external_layer(const State& x, size_t j) {
  return X([x, j](const Cells& c) {
    std::array<Fp, 24> v;
    for (size_t k = 0; k < 24; ++k) v[k] = x[k](c);
    return poseidon2_external_row(v, j);
  });
}

// The cases of one block's chain in order: `add(v)` is the next constraint.
class ChainTerms {
 public:
  ChainTerms(std::vector<TermCase>& out, const char* where, Path block, size_t first = 0)
      : out_(out), where_(where), block_(std::move(block)), next_(first) {}
  ChainTerms& add(const X& v) {
    out_.push_back({where_, at(block_, next_++), v});
    return *this;
  }
  size_t next() const { return next_; }

 private:
  std::vector<TermCase>& out_;
  const char* where_;
  Path block_;
  size_t next_;
};

}  // namespace ornix::chain_terms::rec
