// The row's outermost chain: forty blocks, each under one row-kind selector, in order; the
// empty blocks among them; the blocks folded in at more than one place; the mixing exponent
// table.
#include <gtest/gtest.h>

#include <set>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

struct Place {
  size_t place;
  size_t selector;      // code column of the condition
  size_t exponent;      // running exponent at which the block is folded in
  size_t constraints;   // the block's own count
  size_t same_as;       // the place whose inner chain this one is, or 0
};

// The forty places of the row's chain.
constexpr Place kPlaces[] = {
    {1, 1, 0, 363, 0},      {2, 2, 363, 138, 0},    {3, 3, 501, 32, 0},     {4, 4, 533, 96, 0},
    {5, 5, 629, 67, 0},     {6, 6, 696, 64, 0},     {7, 7, 760, 102, 0},    {8, 2, 862, 0, 0},
    {9, 3, 862, 0, 0},      {10, 6, 862, 0, 0},     {11, 1, 862, 0, 0},     {12, 2, 862, 0, 0},
    {13, 3, 862, 0, 0},     {14, 6, 862, 0, 0},     {15, 7, 862, 0, 0},     {16, 1, 862, 45, 0},
    {17, 2, 907, 100, 0},   {18, 3, 1007, 45, 16},  {19, 4, 1052, 5, 0},    {20, 5, 1057, 5, 19},
    {21, 6, 1062, 45, 16},  {22, 7, 1107, 10, 0},   {23, 1, 1117, 0, 0},    {24, 2, 1117, 0, 12},
    {25, 3, 1117, 0, 0},    {26, 4, 1117, 0, 0},    {27, 5, 1117, 0, 0},    {28, 6, 1117, 0, 0},
    {29, 7, 1117, 0, 0},    {30, 1, 1117, 12, 0},   {31, 2, 1129, 48, 0},   {32, 3, 1177, 12, 30},
    {33, 4, 1189, 4, 0},    {34, 5, 1193, 4, 33},   {35, 6, 1197, 12, 30},  {36, 7, 1209, 4, 0},
    {37, 3, 1213, 4, 0},    {38, 6, 1217, 4, 37},   {39, 1, 1221, 36, 0},   {40, 2, 1257, 521, 0},
};
constexpr size_t kLastExponent = 1778;

// The exponents at which the chains apply a constraint or a block, at any depth.
constexpr size_t kExponentTableTail[] = {103,  110,  121,  122,  132,  137,  144,  151,  158,  168,  177,  188,
                                         203,  216,  224,  228,  231,  242,  243,  258,  265,  272,  279,  289,
                                         298,  309,  324,  337,  345,  352,  363,  420,  501,  516,  533,  629,
                                         696,  760,  862,  907,  1007, 1052, 1057, 1062, 1107, 1117, 1129, 1177,
                                         1189, 1193, 1197, 1209, 1213, 1217, 1221, 1257};

TEST(RecursionChainOrder, FortyBlocksUnderTheRowKindSelectors) {
  for (uint64_t seed : {0x5eed2601ull, 0x5eed2602ull}) {
    const TermTree tree(seed);
    const Cells cells(tree.row());
    const ChainList& top = tree.root();
    ASSERT_EQ(top.size(), std::size(kPlaces));
    for (size_t i = 0; i < top.size(); ++i) {
      const Place& p = kPlaces[i];
      const ChainItem& item = top[i];
      ASSERT_TRUE(item.block) << "place " << p.place;
      EXPECT_EQ(item.start, p.exponent) << "place " << p.place;
      EXPECT_EQ(item.selector, cells.code(p.selector)) << "place " << p.place;
      EXPECT_EQ(chain_size(*item.inner), p.constraints) << "place " << p.place;
      if (p.same_as != 0) {
        EXPECT_TRUE(same_chain(*item.inner, *top[p.same_as - 1].inner))
            << "place " << p.place << " holds another chain than place " << p.same_as;
      }
    }
    EXPECT_EQ(chain_size(top), kLastExponent);
  }
}

// Place 8 holds six empty blocks under code[8] to code[12] and code[17]; place 12 (and 24,
// the same chain) seven under code[11] to code[17]; the other empty places hold nothing.
TEST(RecursionChainOrder, EmptyBlocksAndTheirInnerChains) {
  const TermTree tree(0x5eed2603ull);
  const Cells cells(tree.row());
  const ChainList& top = tree.root();
  const std::vector<std::pair<size_t, std::vector<size_t>>> inner = {
      {8, {8, 9, 10, 11, 12, 17}}, {12, {11, 12, 13, 14, 15, 16, 17}}, {24, {11, 12, 13, 14, 15, 16, 17}}};
  for (const Place& p : kPlaces) {
    if (p.constraints != 0) continue;
    const ChainList& chain = *top[p.place - 1].inner;
    std::vector<size_t> selectors;
    for (const auto& [place, cols] : inner)
      if (place == p.place) selectors = cols;
    ASSERT_EQ(chain.size(), selectors.size()) << "place " << p.place;
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_TRUE(chain[k].block && chain[k].inner->empty()) << "place " << p.place << " item " << k;
      EXPECT_EQ(chain[k].start, 0u) << "place " << p.place << " item " << k;
      EXPECT_EQ(chain[k].selector, cells.code(selectors[k])) << "place " << p.place << " item " << k;
    }
  }
}

void collect_exponents(const ChainList& chain, std::set<size_t>& terms, std::set<size_t>& blocks) {
  for (const ChainItem& item : chain) {
    (item.block ? blocks : terms).insert(item.start);
    if (item.block) collect_exponents(*item.inner, terms, blocks);
  }
}

TEST(RecursionChainOrder, MixingExponentTable) {
  const TermTree tree(0x5eed2604ull);
  std::vector<size_t> table;
  for (size_t e = 0; e <= 101; ++e) table.push_back(e);
  table.insert(table.end(), std::begin(kExponentTableTail), std::end(kExponentTableTail));
  EXPECT_EQ(tree.exponent_table(), table);
  std::set<size_t> terms, blocks;
  collect_exponents(tree.root(), terms, blocks);
  EXPECT_EQ(terms.size(), 104u) << "distinct exponents of constraints";
  EXPECT_EQ(blocks.size(), 93u) << "distinct exponents of blocks";
}

}  // namespace
}  // namespace ornix::chain_terms::rec
