// The row's outermost sum: the first-cycle flag check and the selector of every block, from
// the first-cycle blocks through the thirteen major arms to the accumulation checks.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// The exponents the description gives for mixing-power indices: the plain powers below 184,
// the first skips, the major arms' folds, the output registers, the last index, and the
// indices of the Control0, ECall0 and Poseidon0 sub-sums.
TEST(ChainTermsRowTotal, ExponentsOfTheStatedIndices) {
  const TermTree tree(0x5eed0001);
  const std::vector<size_t>& e = tree.exponent_table();
  ASSERT_EQ(e.size(), 458u);
  for (size_t k = 0; k < 184; ++k) EXPECT_EQ(e[k], k);
  const std::pair<size_t, size_t> stated[] = {
      {184, 185}, {185, 187}, {188, 197}, {410, 1007}, {419, 2620}, {420, 3504}, {421, 3924}, {424, 7044},
      {457, 7936}, {268, 277}, {292, 366},  {347, 453},  {355, 621},  {208, 217},  {270, 279},  {284, 349},
      {296, 370}};
  for (const auto& [k, exponent] : stated) EXPECT_EQ(e[k], exponent) << "index " << k;
  for (size_t k = 425; k <= 438; ++k) EXPECT_EQ(e[k], 7760 + (k - 425)) << "index " << k;
  for (size_t k = 317; k <= 345; ++k) EXPECT_EQ(e[k], 391 + (k - 317)) << "index " << k;
}

TEST(ChainTermsRowTotal, FirstCycleFlagIsABit) {
  expect_terms({{"first-cycle flag", {0}, bit(d(18))}});
}

TEST(ChainTermsRowTotal, BlockSelectors) {
  std::vector<BlockCase> cases{
      {"first cycle", {1}, d(18)},
      {"later cycles", {3}, 1 - d(18)},
  };
  // The thirteen major arms, selected by d1 to d13 in arm order.
  const size_t arms[] = {29, 343, 389, 410, 414, 417, 418, 419, 420, 421, 422, 423, 424};
  for (size_t k = 0; k < 13; ++k) cases.push_back({"major arm", {arms[k]}, d(1 + k)});
  // The big-integer accumulation arms under a12 to a18.
  for (size_t k = 0; k < 7; ++k) cases.push_back({"big-integer accumulation arm", {438 + k}, a(12 + k)});
  // The fraction sums: one block for the first three arms (at 445 to 447), then one per arm.
  for (size_t k = 0; k < 13; ++k) cases.push_back({"arm fraction sums", {445 + k}, d(1 + k)});
  expect_blocks(cases);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
