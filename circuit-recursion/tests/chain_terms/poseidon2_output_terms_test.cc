// Poseidon2 output rows: eight cells of one third of the state, chosen by the group columns and
// optionally turned into their Montgomery form, written to eight consecutive addresses; the
// state handed on unchanged.
#include <gtest/gtest.h>

#include <array>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

TEST(RecursionChainPoseidon2, OutputRows) {
  const X do_mont = code(8);
  const std::array<X, 3> group{code(12), code(13), code(14)};
  const X factor = do_mont * X(Fp(268435454u)) + (1 - do_mont);
  std::vector<TermCase> terms;
  ChainTerms chain(terms, "POSEIDON2_OUTPUT", {kOutputBlock});
  for (size_t k = 0; k < 8; ++k) {
    const X written = group[0] * prev_state(k) + group[1] * prev_state(8 + k) + group[2] * prev_state(16 + k);
    chain.add(d(5 + 5 * k) - (code(0) + X(static_cast<int>(k))));
    chain.add(d(6 + 5 * k) - written * factor);
    chain.add(d(7 + 5 * k)).add(d(8 + 5 * k)).add(d(9 + 5 * k));
  }
  for (size_t i = 0; i < 24; ++i) chain.add(state(i) - prev_state(i));
  ASSERT_EQ(chain.next(), 64u);
  expect_terms(terms);
  expect_blocks({{"POSEIDON2_OUTPUT", {kOutputBlock}, code(6)}});
}

}  // namespace
}  // namespace ornix::chain_terms::rec
