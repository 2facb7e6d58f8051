// CHECKED_BYTES_EVAL rows: sixteen bytes as four two-bit digits each, range-checked digit by
// digit, evaluated as a polynomial at an extension point through its stored powers, and
// loaded into the Poseidon2 state (appended to the previous cells in base 256 when asked, with
// the first external layer and round constants when asked).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// The round constants of the permutation's first full round.
constexpr std::array<uint32_t, 24> kFirstRoundConstant = {
    262278199u,  127253399u,  314968988u,  246143118u,  157582794u,  118043943u,  454905424u,  815798990u,
    1004040026u, 1773108264u, 1066694495u, 1930780904u, 1180307149u, 1464793095u, 1660766320u, 1389166148u,
    343354132u,  1307439985u, 638242172u,  525458520u,  1964135730u, 1751797115u, 1421525369u, 831813382u};

// The stored powers of the point by the exponent they hold: z, z^2, z^4, z^10.
Lanes power_column(unsigned e) {
  switch (e) {
    case 1: return data_lanes(6);
    case 2: return data_lanes(114);
    case 4: return data_lanes(118);
    default: return data_lanes(122);
  }
}

// z^k as a product of stored powers (no factor: 1).
const std::vector<unsigned> kPowerFactors[16] = {{},     {1},    {2},     {1, 2},     {4},     {1, 4},
                                                 {2, 4}, {1, 2, 4}, {4, 4}, {1, 4, 4}, {10},    {1, 10},
                                                 {2, 10}, {1, 2, 10}, {4, 10}, {1, 4, 10}};

Lanes power(size_t k) {
  if (kPowerFactors[k].empty()) return {1, 0, 0, 0};
  Lanes p = power_column(kPowerFactors[k][0]);
  for (size_t i = 1; i < kPowerFactors[k].size(); ++i) p = ext_product(p, power_column(kPowerFactors[k][i]));
  return p;
}

// Digit q of byte j: bits 2q and 2q + 1 times 4^q.
X digit(size_t j, size_t q) { return d(20 + 16 * q + j); }

X byte(size_t j) { return digit(j, 0) + digit(j, 1) + digit(j, 2) + digit(j, 3); }

TEST(RecursionChainCheckedBytesEval, Terms) {
  const X keep_coeffs = code(9), keep_upper = code(10), prep_full = code(11);
  std::vector<TermCase> terms;
  ChainTerms chain(terms, "CHECKED_BYTES_EVAL", {kCheckedBlock});
  chain.add(d(5) - code(8));
  const Lanes z2 = data_lanes(114), z4 = data_lanes(118), z10 = data_lanes(122);
  const Lanes z2z2 = ext_product(z2, z2), z2z4z4 = ext_product(ext_product(z2, z4), z4);
  for (size_t i = 0; i < 4; ++i) chain.add(z4[i] - z2z2[i]);
  for (size_t i = 0; i < 4; ++i) chain.add(z10[i] - z2z4z4[i]);
  for (size_t j = 0; j < 16; ++j)
    for (size_t q = 0; q < 4; ++q) {
      const X dq = digit(j, q), s = X(int64_t{1} << (2 * q));
      chain.add(dq * (dq - s) * (dq - 2 * s) * (dq - 3 * s));
    }
  chain.add(d(10) - code(0));
  Lanes e{0, 0, 0, 0};
  for (size_t k = 0; k < 16; ++k) {
    const Lanes p = power(k);
    for (size_t i = 0; i < 4; ++i) e[i] = e[i] + byte(k) * p[i];
  }
  for (size_t i = 0; i < 4; ++i) chain.add(d(11 + i) - e[i]);
  State input;
  for (size_t j = 0; j < 16; ++j) input[j] = byte(j) + 256 * keep_coeffs * prev_state(j);
  for (size_t j = 16; j < 24; ++j) input[j] = keep_upper * prev_state(j);
  for (size_t j = 0; j < 24; ++j) {
    const X loaded = prep_full * (external_layer(input, j) + X(Fp(kFirstRoundConstant[j]))) + (1 - prep_full) * input[j];
    chain.add(state(j) - loaded);
  }
  ASSERT_EQ(chain.next(), 102u);
  expect_terms(terms);
  expect_blocks({{"CHECKED_BYTES_EVAL", {kCheckedBlock}, code(7)}});
}

}  // namespace
}  // namespace ornix::chain_terms::rec
