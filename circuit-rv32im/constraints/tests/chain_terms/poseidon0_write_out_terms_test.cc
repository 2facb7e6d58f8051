// The end of the Poseidon0 arm: the paging step's last mode and idle columns, and minor 7,
// which turns eight state elements into canonical words (FieldToWord), writes them to
// consecutive words and carries the state registers over.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

// Poseidon0 at 421; the paging step at 415 with its mode 5 at 190; minor 7 at 416.
constexpr size_t kPoseidon0 = 421;
const Path kPaging{kPoseidon0, 415}, kWriteOut{kPoseidon0, 416};
const Path kMode5 = at(kPaging, 190);

size_t group(size_t i) { return 68 + 9 * i; }
size_t cycle_pair(size_t i) { return 140 + 2 * i; }
X flag(size_t i) { return d(196 + i); }

TEST(ChainTermsPoseidon0WriteOut, Selectors) {
  std::vector<BlockCase> cases{
      {"PoseidonPaging", kPaging, d(27)},
      {"PoseidonPaging mode 5", kMode5, d(203)},
      {"Poseidon0 minor 7", kWriteOut, d(28)},
  };
  for (size_t i = 0; i < 8; ++i) {
    cases.push_back({"FieldToWord at the top", at(kWriteOut, 18 * i + 4), flag(i)});
    cases.push_back({"FieldToWord below the top", at(kWriteOut, 18 * i + 7), 1 - flag(i)});
  }
  expect_blocks(cases);
}

TEST(ChainTermsPoseidon0WriteOut, PagingEnd) {
  std::vector<TermCase> cases;
  BlockTerms mode5(cases, "PoseidonPaging mode 5", kMode5);
  for (size_t j = 0; j < 6; ++j) mode5.add(29 + j, -d(58 + j));
  BlockTerms paging(cases, "PoseidonPaging idle columns", kPaging);
  for (size_t i = 0; i < 8; ++i) {
    paging.add(226 + 2 * i, d(group(i))).add(227 + 2 * i, d(group(i) + 5)).add(242 + i, d(cycle_pair(i)));
  }
  paging.add(250, d(158));
  for (size_t i = 0; i < 7; ++i) {
    paging.add(251 + 3 * i, d(160 + 4 * i)).add(252 + 3 * i, d(161 + 4 * i)).add(253 + 3 * i, d(162 + 4 * i));
  }
  expect_terms(cases);
  expect_ext_terms({{"PoseidonPaging mode 5 extension register", at(kMode5, 35), ext_data(64)}});
}

TEST(ChainTermsPoseidon0WriteOut, FieldToWordAndWrites) {
  std::vector<TermCase> cases;
  BlockTerms m(cases, "Poseidon0 minor 7", kWriteOut);
  for (size_t i = 0; i < 8; ++i) {
    const size_t k = 18 * i;
    const X x = d(56 + i, 1), lo = d(75 + 9 * i), hi = d(76 + 9 * i);
    m.add(k, d(156 + 4 * i) - 1).add(k + 1, d(157 + 4 * i) - 1).add(k + 2, hi - 30720 * lo + 30720 * x);
    m.add(k + 3, bit(flag(i)));
    m.memory_write(k + 9, group(i), cycle_pair(i), d(30, 1) + static_cast<int>(i), write_cycle());
    m.add(k + 16, 0).add(k + 17, 0);
    BlockTerms(cases, "FieldToWord at the top", at(kWriteOut, k + 4))
        .add(0, lo)
        .add(1, d(158 + 4 * i) - 1)
        .add(2, hi + d(159 + 4 * i) - 30720);
    BlockTerms(cases, "FieldToWord below the top", at(kWriteOut, k + 7))
        .add(0, d(158 + 4 * i) - 1)
        .add(1, hi + d(159 + 4 * i) - 30719);
  }
  for (size_t j = 0; j < 6; ++j) m.add(144 + j, d(29 + j, 1) - d(29 + j));
  m.add(150, 48 - d(35)).add(151, -d(36)).add(152, -d(37)).add(153, -d(38)).add(154, d(39, 1) - d(39));
  for (size_t j = 0; j < 24; ++j) m.add(155 + j, d(40 + j, 1) - d(40 + j));
  m.add(180, d(188)).add(181, d(190));
  expect_terms(cases);
  expect_ext_terms({{"Poseidon0 minor 7 extension register", at(kWriteOut, 179), ext_data(64)}});
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
