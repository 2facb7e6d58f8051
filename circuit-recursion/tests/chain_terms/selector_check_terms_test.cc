// Selector and digit checks at the end of the row's chain: the Poseidon2 group selectors and the
// micro-op selectors of each slot one-hot, the macro-op rows' six carry digits two-bit values,
// and the bit columns of the bit-operation and SHA-256 rows and the SET_GLOBAL group selectors.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// x · (1 − x) · (2 − x) · (3 − x)
X digit(const X& x) { return x * (1 - x) * (2 - x) * (3 - x); }

// bit(x) of each cell, then their sum minus one.
void one_hot(ChainTerms& chain, const std::vector<X>& xs) {
  X sum = xs[0];
  for (size_t i = 1; i < xs.size(); ++i) sum = sum + xs[i];
  for (const X& x : xs) chain.add(bit(x));
  chain.add(sum - 1);
}

std::vector<X> data_range(size_t first, size_t last) {
  std::vector<X> xs;
  for (size_t c = first; c <= last; ++c) xs.push_back(d(c));
  return xs;
}

TEST(RecursionChainSelectorChecks, GroupAndMicroOpSelectors) {
  std::vector<TermCase> terms;
  for (size_t exponent : {1213, 1217}) {
    ChainTerms groups(terms, "Poseidon2 group", {exponent});
    one_hot(groups, {code(12), code(13), code(14)});
  }
  ChainTerms micro(terms, "micro-op selectors", {1221});
  for (size_t slot = 0; slot < 3; ++slot) one_hot(micro, data_range(90 + 12 * slot, 100 + 12 * slot));
  expect_terms(terms);
  expect_blocks({{"POSEIDON2_LOAD", {1213}, code(3)},
                 {"POSEIDON2_OUTPUT", {1217}, code(6)},
                 {"micro-op", {1221}, code(1)}});
}

constexpr size_t kMacroChecks = 1257;

// A sub-block: bit checks of runs of data columns, in column order, or a one-hot group.
struct SubBlock {
  const char* name;
  size_t q;         // relative position in the macro-op block
  size_t selector;  // code column
  std::vector<std::pair<size_t, size_t>> runs;  // first and last column
  bool one_hot;
  size_t constraints;
};

const std::vector<std::pair<size_t, size_t>> kShaWords = {{26, 57}, {60, 91}, {94, 125}};

const SubBlock kSubBlocks[] = {
    {"BIT_AND_ELEM", 6, 11, {{36, 97}}, false, 62},
    {"BIT_OP_SHORTS", 68, 12, {{36, 97}, {98, 99}}, false, 64},
    {"SHA_STATE_LOAD", 132, 13, kShaWords, false, 96},
    {"SHA_FINI", 228, 14, kShaWords, false, 96},
    {"SHA_LOAD", 324, 15, kShaWords, false, 96},
    {"SHA_EXPAND", 420, 16, kShaWords, false, 96},
    {"SET_GLOBAL", 516, 17, {{11, 14}}, true, 5},
};

TEST(RecursionChainSelectorChecks, MacroOpDigitsAndBits) {
  std::vector<TermCase> terms;
  ChainTerms digits(terms, "carry digits", {kMacroChecks});
  for (const X& x : data_range(5, 10)) digits.add(digit(x));
  std::vector<BlockCase> blocks{{"macro-op", {kMacroChecks}, code(2)}};
  std::vector<SizeCase> sizes;
  for (const SubBlock& b : kSubBlocks) {
    const Path block{kMacroChecks, b.q};
    blocks.push_back({b.name, block, code(b.selector)});
    sizes.push_back({b.name, block, b.constraints});
    ChainTerms chain(terms, b.name, block);
    for (const auto& [first, last] : b.runs) {
      if (b.one_hot) {
        one_hot(chain, data_range(first, last));
      } else {
        for (const X& x : data_range(first, last)) chain.add(bit(x));
      }
    }
    ASSERT_EQ(chain.next(), b.constraints) << b.name;
  }
  expect_terms(terms);
  expect_blocks(blocks);
  expect_sizes(sizes);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
