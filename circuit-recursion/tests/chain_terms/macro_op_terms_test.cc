// Macro-op rows: nine sub-blocks under the sub-kind selectors code[9] to code[17], and the
// constraints of the two that only move values, WOM_FINI and SET_GLOBAL.
#include <gtest/gtest.h>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// One macro-op sub-kind: its selector column, where its block starts in the macro-op chain, and
// how many constraints it holds.
struct SubBlock {
  const char* name;
  size_t selector;  // code column
  size_t q;         // relative position in the macro-op block
  size_t constraints;
};

// Each start is the sum of the constraint counts before it; SHA_FINI starts at 38 = 30 + 8.
// WOM_INIT holds nothing, so it shares start 0 with WOM_FINI.
constexpr SubBlock kSubBlocks[] = {
    {"WOM_INIT", 9, 0, 0},         {"WOM_FINI", 10, 0, 5},      {"BIT_AND_ELEM", 11, 5, 9},
    {"BIT_OP_SHORTS", 12, 14, 16}, {"SHA_STATE_LOAD", 13, 30, 8}, {"SHA_FINI", 14, 38, 16},
    {"SHA_LOAD", 15, 54, 17},      {"SHA_EXPAND", 16, 71, 18},  {"SET_GLOBAL", 17, 89, 49},
};

TEST(RecursionChainMacroOps, SubBlocksInSelectorOrder) {
  // Two seeds give two random rows, so a selector match does not rest on one row's values.
  for (uint64_t seed : {0x5eed2611ull, 0x5eed2612ull}) {
    const TermTree tree(seed);
    const Cells cells(tree.row());
    std::string why;
    // find returns null when the path is absent and explains why in `why`.
    const ChainItem* macro = tree.find({kMacroBlock}, &why);
    ASSERT_NE(macro, nullptr) << why;
    const ChainList& chain = *macro->inner;
    ASSERT_EQ(chain.size(), std::size(kSubBlocks));
    for (size_t i = 0; i < chain.size(); ++i) {
      const SubBlock& b = kSubBlocks[i];
      ASSERT_TRUE(chain[i].block) << b.name;
      EXPECT_EQ(chain[i].start, b.q) << b.name;
      EXPECT_EQ(chain[i].selector, cells.code(b.selector)) << b.name;
      EXPECT_EQ(chain_size(*chain[i].inner), b.constraints) << b.name;
    }
  }
}

TEST(RecursionChainMacroOps, WomFini) {
  expect_terms({
      {"WOM_FINI address", macro_term(0, 363), d(11) - code(0)},
      {"WOM_FINI lane 0", macro_term(0, 364), d(12)},
      {"WOM_FINI lane 1", macro_term(0, 365), d(13)},
      {"WOM_FINI lane 2", macro_term(0, 366), d(14)},
      {"WOM_FINI lane 3", macro_term(0, 367), d(15)},
  });
}

TEST(RecursionChainMacroOps, SetGlobal) {
  constexpr size_t q = 89;
  // When d(11) to d(14) are one-hot, the weighted sum is the group's index; group 0 gives 0.
  std::vector<TermCase> terms{
      {"SET_GLOBAL group index", macro_term(q, 452), d(12) + 2 * d(13) + 3 * d(14) - code(19)}};
  std::vector<BlockCase> blocks;
  std::vector<SizeCase> sizes;
  for (size_t group = 0; group < 4; ++group) {
    // Term 0 is the group index, and the four twelve-term groups follow at 1, 13, 25 and 37,
    // giving the 49 constraints listed for SET_GLOBAL.
    const size_t r = 1 + 12 * group;
    blocks.push_back({"SET_GLOBAL group", {kMacroBlock, q, r}, d(11 + group)});
    sizes.push_back({"SET_GLOBAL group", {kMacroBlock, q, r}, 12});
    for (size_t j = 0; j < 4; ++j) {
      const size_t listed = 453 + 12 * group + 3 * j;
      terms.push_back({"SET_GLOBAL address", macro_nested_term(q, r, listed),
                       d(15 + 5 * j) - code(18) - X(static_cast<int>(j))});
      terms.push_back({"SET_GLOBAL lane 0", macro_nested_term(q, r, listed + 1), g(8 * group + 2 * j) - d(16 + 5 * j)});
      terms.push_back(
          {"SET_GLOBAL lane 1", macro_nested_term(q, r, listed + 2), g(8 * group + 2 * j + 1) - d(17 + 5 * j)});
    }
  }
  expect_terms(terms);
  expect_blocks(blocks);
  expect_sizes(sizes);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
