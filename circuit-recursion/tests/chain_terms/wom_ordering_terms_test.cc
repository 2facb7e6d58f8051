// Write-once-memory ordering: each row's sorted places continue one sequence from the previous
// row's last place, data[0..4][-1]; along it the address steps by 0 or 1, and a step of 0
// keeps the four lanes. WOM_INIT starts the sequence at zero, the Poseidon2 rows without memory
// carry the last place over, WOM_FINI compares its own entry with the end.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// A memory row: address column, lanes in the four columns after it.
struct Place {
  size_t column;
  size_t back;
};
constexpr Place kPrevLast{0, 1};

enum class Chain { kSorted9, kSorted3, kSorted2, kSorted4, kCheckedBytes, kFini, kZero, kCarry };

// The places each chain of transitions runs through, the previous row's last place first.
std::vector<Place> places(Chain chain) {
  switch (chain) {
    case Chain::kSorted9: return {kPrevLast, {50, 0}, {55, 0}, {60, 0}, {65, 0}, {70, 0}, {75, 0}, {80, 0}, {85, 0}, {0, 0}};
    case Chain::kSorted3: return {kPrevLast, {26, 0}, {31, 0}, {0, 0}};
    case Chain::kSorted2: return {kPrevLast, {21, 0}, {0, 0}};
    case Chain::kSorted4: return {kPrevLast, {35, 0}, {40, 0}, {45, 0}, {0, 0}};
    case Chain::kCheckedBytes: return {kPrevLast, {15, 0}, {0, 0}};
    case Chain::kFini: return {kPrevLast, {11, 0}};
    default: return {};
  }
}

struct Cases {
  std::vector<TermCase> terms;
  std::vector<BlockCase> blocks;
  std::vector<SizeCase> sizes;
};

// The constraints of a chain in the block at `block`: five per transition, the step check and
// the lane block under 1 - step; ZERO and CARRY five terms each. The nested blocks' sizes are
// checked here, the top-level blocks' with the row's chain (recursion_circuit_test.cc).
void add_chain(Cases& out, const char* where, const Path& block, Chain chain) {
  if (chain == Chain::kZero || chain == Chain::kCarry) {
    for (size_t i = 0; i < 5; ++i)
      out.terms.push_back({where, at(block, i), chain == Chain::kZero ? d(i) : d(i) - d(i, 1)});
    if (block.size() > 1) out.sizes.push_back({where, block, 5});
    return;
  }
  const std::vector<Place> p = places(chain);
  for (size_t k = 0; k + 1 < p.size(); ++k) {
    const Place a = p[k], b = p[k + 1];
    const X step = d(b.column) - d(a.column, a.back);
    out.terms.push_back({where, at(block, 5 * k), step * (1 - step)});
    const Path lanes = at(block, 5 * k + 1);
    out.blocks.push_back({where, lanes, 1 - step});
    out.sizes.push_back({where, lanes, 4});
    for (size_t j = 0; j < 4; ++j)
      out.terms.push_back({where, at(lanes, j), d(a.column + 1 + j, a.back) - d(b.column + 1 + j)});
  }
  if (block.size() > 1) out.sizes.push_back({where, block, 5 * (p.size() - 1)});
}

struct Block {
  const char* name;
  size_t exponent;
  size_t selector;  // code column
  Chain chain;
};

constexpr Block kRowKinds[] = {
    {"micro-op", 862, 1, Chain::kSorted9},          {"POSEIDON2_LOAD", 1007, 3, Chain::kSorted9},
    {"POSEIDON2_FULL", 1052, 4, Chain::kCarry},     {"POSEIDON2_PARTIAL", 1057, 5, Chain::kCarry},
    {"POSEIDON2_OUTPUT", 1062, 6, Chain::kSorted9}, {"CHECKED_BYTES_EVAL", 1107, 7, Chain::kCheckedBytes},
};

constexpr size_t kMacroOrdering = 907;

// The macro-op block's sub-blocks: relative position, sub-kind selector, chain.
constexpr Block kMacroSubKinds[] = {
    {"WOM_INIT", 0, 9, Chain::kZero},         {"WOM_FINI", 5, 10, Chain::kFini},
    {"BIT_AND_ELEM", 10, 11, Chain::kSorted3}, {"BIT_OP_SHORTS", 25, 12, Chain::kSorted3},
    {"SHA_STATE_LOAD", 40, 13, Chain::kSorted2}, {"SHA_FINI", 50, 14, Chain::kSorted2},
    {"SHA_LOAD", 60, 15, Chain::kSorted2},     {"SHA_EXPAND", 70, 16, Chain::kSorted2},
    {"SET_GLOBAL", 80, 17, Chain::kSorted4},
};

TEST(RecursionChainWomOrdering, RowKindBlocks) {
  Cases c;
  for (const Block& b : kRowKinds) {
    c.blocks.push_back({b.name, {b.exponent}, code(b.selector)});
    add_chain(c, b.name, {b.exponent}, b.chain);
  }
  expect_terms(c.terms);
  expect_blocks(c.blocks);
  expect_sizes(c.sizes);
}

TEST(RecursionChainWomOrdering, MacroOpSubBlocks) {
  Cases c{{}, {{"macro-op", {kMacroOrdering}, code(2)}}, {}};
  for (const Block& b : kMacroSubKinds) {
    c.blocks.push_back({b.name, {kMacroOrdering, b.exponent}, code(b.selector)});
    add_chain(c, b.name, {kMacroOrdering, b.exponent}, b.chain);
  }
  expect_terms(c.terms);
  expect_blocks(c.blocks);
  expect_sizes(c.sizes);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
