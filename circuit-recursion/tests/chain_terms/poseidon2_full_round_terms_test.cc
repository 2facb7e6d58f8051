// Poseidon2 full-round rows: two full rounds through stored fourth powers, the constants
// chosen by the pair selectors.
#include <gtest/gtest.h>

#include <array>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

TEST(RecursionChainPoseidon2, FullRoundRows) {
  // Exactly one of these code columns is expected to pick the constants of a round pair.
  const std::array<X, 4> pair{code(8), code(9), code(10), code(11)};
  auto pow4 = [](const X& v) { return v * v * v * v; };
  State sbox_a, sbox_b;
  for (size_t j = 0; j < 24; ++j) {
    // Since d(5+j) must equal x^4, d(5+j)·x^3 is the S-box x^7, built from a stored power instead
    // of a degree-7 product.
    sbox_a[j] = d(5 + j) * (prev_state(j) * prev_state(j)) * prev_state(j);
    sbox_b[j] = d(53 + j) * (d(29 + j) * d(29 + j)) * d(29 + j);
  }
  std::vector<TermCase> terms;
  ChainTerms chain(terms, "POSEIDON2_FULL", {kFullBlock});
  for (size_t j = 0; j < 24; ++j) chain.add(d(5 + j) - pow4(prev_state(j)));
  for (size_t j = 0; j < 24; ++j) {
    // The first round's constants come from row 1, 3, 26 or 28, chosen by pair.
    const X rc_a = pair[0] * round_constant(1, j) + pair[1] * round_constant(3, j) + pair[2] * round_constant(26, j) +
                   pair[3] * round_constant(28, j);
    // d(29+j) holds the state after the first round, and d(53+j) holds its fourth power for the
    // second S-box.
    chain.add(d(29 + j) - (external_layer(sbox_a, j) + rc_a));
    chain.add(d(53 + j) - pow4(d(29 + j)));
  }
  for (size_t j = 0; j < 24; ++j) {
    // Only pairs 0 and 2 add constants in the second round; pairs 1 and 3 add none.
    const X rc_b = pair[0] * round_constant(2, j) + pair[2] * round_constant(27, j);
    chain.add(state(j) - (external_layer(sbox_b, j) + rc_b));
  }
  expect_terms(terms);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
