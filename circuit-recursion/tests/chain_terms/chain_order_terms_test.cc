// The row's outermost chain: forty blocks, each under one row-kind selector, in order; the
// blocks folded in at more than one place; the empty blocks and their inner chains. (Where the
// blocks stand and how many constraints each holds, and the mixing exponent table, are checked
// in recursion_circuit_test.cc.)
#include <gtest/gtest.h>

#include <utility>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

struct Place {
  size_t selector;  // code column of the condition
  size_t same_as;   // the place whose inner chain this one is, or 0
};

// Places 1 to 40: the seven row-kind blocks, eight empty blocks, the write-once-memory ordering,
// seven empty blocks, the accumulation, the selector checks.
constexpr Place kPlaces[] = {
    {1, 0}, {2, 0}, {3, 0},  {4, 0}, {5, 0},  {6, 0},  {7, 0}, {2, 0},  {3, 0}, {6, 0},
    {1, 0}, {2, 0}, {3, 0},  {6, 0}, {7, 0},  {1, 0},  {2, 0}, {3, 16}, {4, 0}, {5, 19},
    {6, 16}, {7, 0}, {1, 0}, {2, 12}, {3, 0}, {4, 0},  {5, 0}, {6, 0},  {7, 0}, {1, 0},
    {2, 0}, {3, 30}, {4, 0}, {5, 33}, {6, 30}, {7, 0}, {3, 0}, {6, 37}, {1, 0}, {2, 0},
};

TEST(RecursionChainOrder, FortyBlocksUnderTheRowKindSelectors) {
  for (uint64_t seed : {0x5eed2601ull, 0x5eed2602ull}) {
    const TermTree tree(seed);
    const Cells cells(tree.row());
    const ChainList& top = tree.root();
    ASSERT_EQ(top.size(), std::size(kPlaces));
    for (size_t i = 0; i < top.size(); ++i) {
      const Place& p = kPlaces[i];
      ASSERT_TRUE(top[i].block) << "place " << i + 1;
      EXPECT_EQ(top[i].selector, cells.code(p.selector)) << "place " << i + 1;
      if (p.same_as != 0) {
        EXPECT_TRUE(same_chain(*top[i].inner, *top[p.same_as - 1].inner))
            << "place " << i + 1 << " holds another chain than place " << p.same_as;
      }
    }
  }
}

// Places 8 to 15 and 23 to 29 are empty: place 8 holds six empty blocks under code[8] to
// code[12] and code[17], places 12 and 24 (the same chain) seven under code[11] to code[17],
// the others nothing.
TEST(RecursionChainOrder, EmptyBlocksAndTheirInnerChains) {
  const TermTree tree(0x5eed2603ull);
  const Cells cells(tree.row());
  const ChainList& top = tree.root();
  const std::vector<std::pair<size_t, std::vector<size_t>>> empty_places = {
      {8, {8, 9, 10, 11, 12, 17}}, {9, {}},  {10, {}}, {11, {}}, {12, {11, 12, 13, 14, 15, 16, 17}},
      {13, {}}, {14, {}}, {15, {}}, {23, {}}, {24, {11, 12, 13, 14, 15, 16, 17}}, {25, {}}, {26, {}},
      {27, {}}, {28, {}}, {29, {}}};
  ASSERT_EQ(top.size(), std::size(kPlaces));
  for (const auto& [place, selectors] : empty_places) {
    const ChainList& chain = *top[place - 1].inner;
    EXPECT_EQ(chain_size(chain), 0u) << "place " << place;
    ASSERT_EQ(chain.size(), selectors.size()) << "place " << place;
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_TRUE(chain[k].block && chain[k].inner->empty()) << "place " << place << " item " << k;
      EXPECT_EQ(chain[k].selector, cells.code(selectors[k])) << "place " << place << " item " << k;
    }
  }
}

}  // namespace
}  // namespace ornix::chain_terms::rec
