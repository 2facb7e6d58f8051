// Write-once-memory accumulation: the running product in accum[0..3] is multiplied, row by
// row, by the factors of the memory rows the row's operation produced and divided by those of
// its sorted places, through the intermediate accumulators accum[4..7] and accum[8..11] where a
// row has several stages; WOM_INIT sets it to one and WOM_FINI requires it back at one.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/tests/chain_terms/row_terms.h"

namespace ornix::chain_terms::rec {
namespace {

// The factor of the memory row at data[n]: lane j is [j = 0] + mix[j] · data[n] + mix[4 + j] ·
// data[n + 1] + ... + mix[16 + j] · data[n + 4].
XE factor(size_t n) {
  return XE([n](const Cells& c) {
    std::array<Fp, 4> l;
    for (size_t j = 0; j < 4; ++j) {
      l[j] = j == 0 ? Fp(1) : Fp();
      for (size_t k = 0; k < 5; ++k) l[j] += c.mix(4 * k + j) * c.data(n + k);
    }
    return FpExt(l[0], l[1], l[2], l[3]);
  });
}

XE product(const std::vector<size_t>& places) {
  XE p = ext(1);
  for (size_t n : places) p = p * factor(n);
  return p;
}

// A0 at back 0 or 1, A1, A2.
struct Acc {
  size_t group;
  size_t back;
};
constexpr Acc kA0Prev{0, 1}, kA0{0, 0}, kA1{1, 0}, kA2{2, 0};

XE acc(Acc a) { return ext_accum(4 * a.group, a.back); }

// in · (product over the unsorted places) − out · (product over the sorted places); the
// equations without memory rows have no places and a constant for one side.
struct Equation {
  Acc in;
  std::vector<size_t> unsorted;
  Acc out;
  std::vector<size_t> sorted;
};

const Equation kP1{kA0Prev, {5, 10, 15}, kA1, {50, 55, 60}};
const Equation kP2{kA1, {20, 25, 30}, kA2, {65, 70, 75}};
const Equation kP3{kA2, {35, 40, 45}, kA0, {80, 85, 0}};
const Equation kB1{kA0Prev, {11, 16}, kA1, {26, 31}};
const Equation kB2{kA1, {21}, kA0, {0}};
const Equation kH1{kA0Prev, {11, 16}, kA0, {21, 0}};
const Equation kG1{kA0Prev, {15, 20}, kA1, {35, 40}};
const Equation kG2{kA1, {25, 30}, kA0, {45, 0}};
const Equation kC1{kA0Prev, {5, 10}, kA0, {15, 0}};

XE difference(const Equation& e) { return acc(e.in) * product(e.unsorted) - acc(e.out) * product(e.sorted); }

// The equations without memory rows: I = A0 − 1, J = A0[−1] − 1, K = A0 − A0[−1].
enum class Plain { kI, kJ, kK };
XE difference(Plain e) {
  switch (e) {
    case Plain::kI: return acc(kA0) - ext(1);
    case Plain::kJ: return acc(kA0Prev) - ext(1);
    default: return acc(kA0) - acc(kA0Prev);
  }
}

X lane(const XE& v, size_t j) {
  return X([v, j](const Cells& c) { return v.lanes(c)[j]; });
}

// A block's equations in order, each as four terms, lane 0 first.
void add_lanes(std::vector<TermCase>& terms, const char* where, const Path& block, const std::vector<XE>& eqs) {
  ChainTerms chain(terms, where, block);
  for (const XE& e : eqs)
    for (size_t j = 0; j < 4; ++j) chain.add(lane(e, j));
}

struct RowKind {
  const char* name;
  size_t exponent;  // in the row's chain, or relative in the macro-op block
  size_t selector;  // code column
  std::vector<XE> equations;
};

constexpr size_t kMacroAccumulation = 1129;

TEST(RecursionChainWomAccumulation, RowKindBlocks) {
  const std::vector<XE> three{difference(kP1), difference(kP2), difference(kP3)};
  const RowKind kinds[] = {
      {"micro-op", 1117, 1, three},
      {"POSEIDON2_LOAD", 1177, 3, three},
      {"POSEIDON2_FULL", 1189, 4, {difference(Plain::kK)}},
      {"POSEIDON2_PARTIAL", 1193, 5, {difference(Plain::kK)}},
      {"POSEIDON2_OUTPUT", 1197, 6, three},
      {"CHECKED_BYTES_EVAL", 1209, 7, {difference(kC1)}},
  };
  std::vector<TermCase> terms;
  std::vector<BlockCase> blocks;
  for (const RowKind& k : kinds) {
    add_lanes(terms, k.name, {k.exponent}, k.equations);
    blocks.push_back({k.name, {k.exponent}, code(k.selector)});
  }
  expect_terms(terms);
  expect_blocks(blocks);
}

TEST(RecursionChainWomAccumulation, MacroOpSubBlocks) {
  const RowKind kinds[] = {
      {"WOM_INIT", 0, 9, {difference(Plain::kI)}},
      {"WOM_FINI", 4, 10, {difference(Plain::kJ)}},
      {"BIT_AND_ELEM", 8, 11, {difference(kB1), difference(kB2)}},
      {"BIT_OP_SHORTS", 16, 12, {difference(kB1), difference(kB2)}},
      {"SHA_STATE_LOAD", 24, 13, {difference(kH1)}},
      {"SHA_FINI", 28, 14, {difference(kH1)}},
      {"SHA_LOAD", 32, 15, {difference(kH1)}},
      {"SHA_EXPAND", 36, 16, {difference(kH1)}},
      {"SET_GLOBAL", 40, 17, {difference(kG1), difference(kG2)}},
  };
  std::vector<TermCase> terms;
  std::vector<BlockCase> blocks{{"macro-op", {kMacroAccumulation}, code(2)}};
  std::vector<SizeCase> sizes;
  for (const RowKind& k : kinds) {
    const Path block{kMacroAccumulation, k.exponent};
    add_lanes(terms, k.name, block, k.equations);
    blocks.push_back({k.name, block, code(k.selector)});
    sizes.push_back({k.name, block, 4 * k.equations.size()});
  }
  expect_terms(terms);
  expect_blocks(blocks);
  expect_sizes(sizes);
}

}  // namespace
}  // namespace ornix::chain_terms::rec
