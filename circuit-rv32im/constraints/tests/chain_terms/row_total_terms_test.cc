// The row's outermost sum: the first-cycle flag check and the selector of every block, from
// the first-cycle blocks through the thirteen major arms to the accumulation checks.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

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
}  // namespace ornix::circuit::rv32im_v2::chain_terms
