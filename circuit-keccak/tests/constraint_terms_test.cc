// Terms of the built polynomial against the circuit's written formulas, at a random point:
// every cell and global a random extension value, each term compared by its block and
// position.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"

namespace ornix::circuit::keccak {
namespace {

// Lists the value of every term, block by block, and the blocks folded into each block.
class TermListing {
 public:
  using Val = FpExt;
  struct Mix {
    size_t id;
  };

  explicit TermListing(uint32_t seed) : rng_(seed) {}
  FpExt tap(size_t group, size_t col, size_t back) { return random_at(group * 100000 + col * 8 + back); }
  FpExt konst(uint32_t v) { return FpExt(Fp(v)); }
  FpExt output(size_t i) { return random_at(900000 + i); }
  FpExt mix(size_t i) { return random_at(910000 + i); }
  Mix mix_start() {
    blocks.emplace_back();
    return {blocks.size() - 1};
  }
  Mix constrain(Mix m, const FpExt& v) {
    blocks[m.id].terms.push_back(v);
    return m;
  }
  Mix mix_if(Mix outer, const FpExt&, Mix inner) {
    blocks[outer.id].children.push_back(inner.id);
    return outer;
  }

  // Cell c at back b and global i, as the terms saw them.
  FpExt d(size_t c, size_t b = 0) { return tap(kRegisterGroupData, c, b); }
  FpExt g(size_t i) { return output(i); }

  struct Block {
    std::vector<FpExt> terms;
    std::vector<size_t> children;
  };
  std::vector<Block> blocks;

 private:
  FpExt random_at(size_t key) {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    auto r = [&] { return Fp(uint32_t(rng_() % 0x78000001u)); };
    return values_[key] = FpExt(r(), r(), r(), r());
  }
  std::mt19937 rng_;
  std::map<size_t, FpExt> values_;
};

TEST(KeccakTerms, AgreeWithTheWrittenFormulas) {
  TermListing t(12);
  const size_t root = KeccakCircuit{}.constraints(t).id;
  const auto& r = t.blocks[root];
  const FpExt one = FpExt::one();
  auto bitness = [](const FpExt& x) { return x - x * x; };

  // Root: zero test of the cycle, the cycle blocks, the one-hot checks.
  const FpExt x = t.d(932), f = t.d(933), i = t.d(934);
  EXPECT_EQ(r.terms[0], f - f * f);
  EXPECT_EQ(r.terms[1], x * i + f - one);
  EXPECT_EQ(r.terms[2], x * f);
  EXPECT_EQ(r.terms[3], f * i);
  EXPECT_EQ(t.blocks[r.children[0]].terms[0], t.d(932, 1) + one - t.g(16));
  EXPECT_EQ(t.blocks[r.children[1]].terms[0], x - t.d(932, 1) - one);
  const auto& first = t.blocks[r.children[2]].terms;
  EXPECT_EQ(first[0], t.d(12, 1));
  EXPECT_EQ(first[1], FpExt(Fp(11)) - t.d(12));
  FpExt sum, weighted;
  for (size_t k = 0; k < 12; ++k) {
    sum += t.d(k);
    weighted += FpExt(Fp(uint32_t(k))) * t.d(k);
  }
  EXPECT_EQ(r.terms[4 + 0], bitness(t.d(0)));
  EXPECT_EQ(r.terms[4 + 12], sum - one);
  EXPECT_EQ(r.terms[4 + 13], weighted - t.d(12));
  EXPECT_EQ(r.terms[4 + 14], FpExt());

  // The transition out of state 10: zero test of d(14, 1) - 3, then the product term.
  const auto& transitions = t.blocks[r.children[3]];
  const auto& from10 = t.blocks[transitions.children[10]].terms;
  const FpExt z = t.d(936), zi = t.d(937), dd = t.d(14, 1) - FpExt(Fp(3));
  EXPECT_EQ(from10[0], z - z * z);
  EXPECT_EQ(from10[1], dd * zi + z - one);
  EXPECT_EQ(from10[4], z * (one - t.d(13, 1)) - t.d(938));

  // Group 0: digest halves against the globals, zeros, carried chaining value.
  const auto& g0 = t.blocks[r.children[4]].terms;
  EXPECT_EQ(g0[0], t.d(916, 1) - t.g(0));
  EXPECT_EQ(g0[16], FpExt() - t.d(16));
  EXPECT_EQ(g0[931], t.d(931, 1) - t.d(931));

  // Group 1: the bit check of column 16, the chaining word H3 in bit group 4.
  const auto& g1 = t.blocks[r.children[5]].terms;
  EXPECT_EQ(g1[0], bitness(t.d(16)));
  FpExt pack;
  for (size_t b = 0; b < 16; ++b) pack += FpExt(Fp(1u << b)) * t.d(16 + 16 * 8 + b);
  EXPECT_EQ(g1[808], pack - t.d(922, 1));
  EXPECT_EQ(g1[1750], t.d(916, 1) - t.d(916));

  // Group 4: the parity of C[0][0] through the cubic.
  const auto& g4 = t.blocks[r.children[8]].terms;
  FpExt w = FpExt() - t.d(16);
  for (size_t y = 0; y < 5; ++y) w += t.d(16 + 160 * y, 2);
  EXPECT_EQ(g4[0], bitness(t.d(16)));
  EXPECT_EQ(g4[1], w * (w - FpExt(Fp(2))) * (w - FpExt(Fp(4))));

  // Group 9: the decode of the round group and block, then the byte-reversed input word.
  const auto& g9 = t.blocks[r.children[13]];
  FpExt s8, j8;
  for (size_t k = 0; k < 8; ++k) {
    s8 += t.d(1083 + k);
    j8 += FpExt(Fp(uint32_t(k))) * t.d(1083 + k);
  }
  EXPECT_EQ(g9.terms[0], (one - t.d(1083)) * t.d(1083));
  EXPECT_EQ(g9.terms[8], s8 - one);
  EXPECT_EQ(g9.terms[9], j8 - t.d(15));
  EXPECT_EQ(g9.terms[10], t.d(1083) + t.d(1084) - t.d(1091));
  const auto& input0 = t.blocks[g9.children[0]].terms;
  auto byte = [&](size_t n) {
    FpExt acc;
    for (size_t j = 0; j < 8; ++j) acc += FpExt(Fp(1u << j)) * t.d(528 + 8 * n + j);
    return acc;
  };
  FpExt sel0;
  for (size_t n = 0; n < 7; ++n) sel0 += t.d(1083 + n % 2) * t.d(1092 + n / 2) * t.d(816 + 16 * n, 1);
  EXPECT_EQ(input0.size(), 34u);
  EXPECT_EQ(input0[32], sel0 - (byte(3) + FpExt(Fp(256)) * byte(2)));

  // Group 11: the initial chaining value.
  const auto& g11 = t.blocks[r.children[15]].terms;
  EXPECT_EQ(g11[900], FpExt(Fp(0x6a09e667u & 0xFFFF)) - t.d(916));
}

}  // namespace
}  // namespace ornix::circuit::keccak
