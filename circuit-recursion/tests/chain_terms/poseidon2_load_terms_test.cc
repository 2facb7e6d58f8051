// Poseidon2 load rows: eight memory reads added into one third of the state, the state kept
// whole or in its upper third, and the first external layer and round constants when asked.
#include <gtest/gtest.h>

#include <array>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// The constants the rows' terms quote, as the permutation's table holds them.
TEST(RecursionChainPoseidon2, QuotedRoundConstants) {
  const std::pair<std::pair<size_t, size_t>, uint32_t> quoted[] = {
      {{0, 0}, 262278199u},   {{0, 1}, 127253399u},   {{0, 2}, 314968988u},  {{0, 3}, 246143118u},
      {{0, 23}, 831813382u},  {{1, 0}, 695835963u},   {{2, 0}, 1147522062u}, {{3, 0}, 128479034u},
      {{26, 0}, 1209164052u}, {{27, 0}, 1567618575u}, {{28, 0}, 1206940496u}};
  for (const auto& [at, v] : quoted)
    EXPECT_EQ(kPoseidon2RoundConstants[at.first][at.second], Fp(v)) << "RC[" << at.first << "][" << at.second << "]";
}

TEST(RecursionChainPoseidon2, LoadRows) {
  const X do_mont = code(8), keep = code(9), keep_upper = code(10), prep_full = code(11);
  const std::array<X, 3> group{code(12), code(13), code(14)};
  const X factor = do_mont * X(Fp(943718400u)) + (1 - do_mont);
  const X keep_hi = keep + keep_upper - keep * keep_upper;
  State input;
  for (size_t k = 0; k < 8; ++k) {
    const X load = d(6 + 5 * k) * factor;
    input[k] = keep * prev_state(k) + group[0] * load;
    input[8 + k] = keep * prev_state(8 + k) + group[1] * load;
    input[16 + k] = keep_hi * prev_state(16 + k) + group[2] * load;
  }
  std::vector<TermCase> terms;
  ChainTerms chain(terms, "POSEIDON2_LOAD", {kLoadBlock});
  for (size_t k = 0; k < 8; ++k) chain.add(d(5 + 5 * k) - code(15 + k));
  for (size_t j = 0; j < 24; ++j)
    chain.add(state(j) - (prep_full * (external_layer(input, j) + round_constant(0, j)) + (1 - prep_full) * input[j]));
  expect_terms(terms);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
