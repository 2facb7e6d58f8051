// The shape of the RV32IM constraint polynomial against the circuit's stated structure: the
// chain positions and exponents, the outermost blocks, the recorded step program and the taps.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "zkp/prove/tests/step_program_figures.h"
#include "zkp/prove/tests/step_order_replay.h"

namespace ornix::circuit::rv32im_v2 {
namespace {

// Chains as lists of items: a term takes one position, a block as many as its inner chain.
// Every item's start position within its chain is an exponent of the mixing challenge.
class ShapeContext {
 public:
  using Val = DegreeVal;
  struct Item {
    size_t start, size;
    bool block;
  };
  struct Mix {
    size_t power = 0;
    std::vector<Item> items;
  };

  Val tap(size_t, size_t, size_t) { return {1}; }
  Val konst(uint32_t) { return {0}; }
  Val output(size_t) { return {0}; }
  Val mix(size_t) { return {0}; }
  Mix mix_start() { return {}; }
  Mix constrain(Mix m, Val) { return push(std::move(m), 1, false); }
  Mix constrain_ext(Mix m, const std::array<Val, 4>&) { return push(std::move(m), 1, false); }
  Mix mix_if(Mix outer, Val, const Mix& inner) { return push(std::move(outer), inner.power, true); }

  const std::set<size_t>& exponents() const { return exponents_; }

 private:
  Mix push(Mix m, size_t size, bool block) {
    exponents_.insert(m.power);
    m.items.push_back({m.power, size, block});
    m.power += size;
    return m;
  }
  std::set<size_t> exponents_;
};

ShapeContext::Mix outermost(ShapeContext& c) { return Rv32imCircuit{}.constraints(c); }

TEST(Rv32imConstraintStructureTest, ChainPositionsAndExponents) {
  ShapeContext c;
  const ShapeContext::Mix top = outermost(c);
  EXPECT_EQ(top.power, 7951u);
  EXPECT_EQ(c.exponents().size(), 458u);
  // Exponent table entries the chain's telling positions fall on.
  const std::vector<size_t> table(c.exponents().begin(), c.exponents().end());
  ASSERT_EQ(table.size(), 458u);
  EXPECT_EQ(table[343], 417u);
  EXPECT_EQ(table[417], 2301u);
  EXPECT_EQ(table[418], 2452u);
  EXPECT_EQ(table[424], 7044u);
  EXPECT_EQ(table[439], 7776u);
  EXPECT_EQ(table[421], 3924u);
  EXPECT_EQ(table[413], 1214u);
}

TEST(Rv32imConstraintStructureTest, OutermostBlocks) {
  ShapeContext c;
  const ShapeContext::Mix top = outermost(c);
  std::vector<size_t> blocks;
  for (const auto& it : top.items)
    if (it.block) blocks.push_back(it.start);
  // Top: the two first-cycle blocks, the 13 major arms; accumulation: the big-integer blocks
  // under accum[12..18], then the 13 arms' blocks.
  const std::vector<size_t> major = {29, 417, 828, 1007, 1428, 2301, 2452, 2620, 3504, 3924, 5931, 6340, 7044};
  std::vector<size_t> want = {1, 3};
  want.insert(want.end(), major.begin(), major.end());
  for (size_t p : {7773, 7776, 7779, 7782, 7786, 7789, 7792}) want.push_back(p);
  ASSERT_GE(blocks.size(), want.size());
  EXPECT_EQ(std::vector<size_t>(blocks.begin(), blocks.begin() + want.size()), want);
  // The output registers at 7760..7763 are terms of the outermost chain.
  std::set<size_t> terms;
  for (const auto& it : top.items)
    if (!it.block) terms.insert(it.start);
  for (size_t p = 7760; p < 7773; ++p) EXPECT_TRUE(terms.count(p)) << p;
  // The accumulation arms' blocks: the last one ends at the chain's end.
  std::vector<ShapeContext::Item> accum;
  for (const auto& it : top.items)
    if (it.block && it.start >= 7796) accum.push_back(it);
  // One term per group of three argument entries and one closing copy where an arm has
  // fewer than twenty groups: Misc (three arms) 25 entries, Mul0 37, Div0 47, Mem0 26,
  // Mem1 29, Control0 58, ECall0 26, Poseidon0 52, Poseidon1 2, Sha0 17, BigInt0 42.
  const std::vector<size_t> accum_sizes = {10, 10, 10, 14, 17, 10, 11, 20, 10, 19, 2, 7, 15};
  ASSERT_EQ(accum.size(), accum_sizes.size());
  size_t at = 7796;
  for (size_t k = 0; k < accum.size(); ++k) {
    EXPECT_EQ(accum[k].start, at) << k;
    EXPECT_EQ(accum[k].size, accum_sizes[k]) << k;
    at += accum_sizes[k];
  }
  EXPECT_EQ(at, 7951u);
  // The big-integer accumulation's blocks, one per op 0..6, end where the arms' begin.
  std::vector<size_t> bigint_sizes;
  for (const auto& it : top.items)
    if (it.block && it.start >= 7773 && it.start < 7796) bigint_sizes.push_back(it.size);
  EXPECT_EQ(bigint_sizes, (std::vector<size_t>{3, 3, 3, 4, 3, 3, 4}));
}

// Which terms are identically zero: every cell, global and mix value random under two
// assignments; a term zero under both is zero as a polynomial (but with negligible chance).
// A constant-0 term keeps its position and its exponent.
class ConstantZeroContext {
 public:
  struct Val {
    std::array<Fp, 2> v;
  };
  struct Mix {
    size_t power = 0;
    std::vector<size_t> zeros;  // positions of the constant-0 terms, within the chain
  };

  Val tap(size_t g, size_t c, size_t b) { return random(1 + g * 0x10000 + c * 0x100 + b); }
  Val konst(uint32_t v) { return {{Fp(v), Fp(v)}}; }
  Val output(size_t i) { return random(0x1000000 + i); }
  Val mix(size_t i) { return random(0x2000000 + i); }
  Mix mix_start() { return {}; }
  Mix constrain(Mix m, Val v) { return push(std::move(m), zero(v)); }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& l) {
    return push(std::move(m), zero(l[0]) && zero(l[1]) && zero(l[2]) && zero(l[3]));
  }
  Mix mix_if(Mix outer, Val, const Mix& inner) {
    for (size_t p : inner.zeros) outer.zeros.push_back(outer.power + p);
    outer.power += inner.power;
    return outer;
  }
  // Exponents at which some term is not constant 0.
  const std::set<size_t>& live_exponents() const { return live_; }

 private:
  static Val random(uint64_t key) {
    std::mt19937_64 rng(key);
    return {{Fp(uint32_t(rng() % Fp::kP)), Fp(uint32_t(rng() % Fp::kP))}};
  }
  static bool zero(const Val& v) { return v.v[0] == Fp() && v.v[1] == Fp(); }
  Mix push(Mix m, bool zero) {
    if (zero)
      m.zeros.push_back(m.power);
    else
      live_.insert(m.power);
    ++m.power;
    return m;
  }
  std::set<size_t> live_;
};

ConstantZeroContext::Val operator+(ConstantZeroContext::Val a, ConstantZeroContext::Val b) {
  return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}};
}
ConstantZeroContext::Val operator-(ConstantZeroContext::Val a, ConstantZeroContext::Val b) {
  return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}};
}
ConstantZeroContext::Val operator*(ConstantZeroContext::Val a, ConstantZeroContext::Val b) {
  return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}};
}

TEST(Rv32imConstraintStructureTest, ConstantZeroTerms) {
  ConstantZeroContext c;
  const ConstantZeroContext::Mix top = Rv32imCircuit{}.constraints(c);
  const std::set<size_t> zeros(top.zeros.begin(), top.zeros.end());
  // Misc0's item 17 (a memory entry whose two addresses share one column) and the memory
  // entries of its group closings (items 382 and 405); the closing memory entries of Mem0
  // (its item 139) and of Mem1 (items 99 and 156).
  for (size_t p : {29 + 17, 29 + 382, 29 + 405, 2301 + 139, 2452 + 99, 2452 + 156}) EXPECT_TRUE(zeros.count(p)) << p;
  // Exponent 382 is in the table, but only constant-0 terms stand at it.
  EXPECT_FALSE(c.live_exponents().count(382));
  ShapeContext shape;
  outermost(shape);
  EXPECT_TRUE(shape.exponents().count(382));
}

TEST(Rv32imConstraintStructureTest, StepProgramCounts) {
  const auto& sys = rv32im_constraint_system();
  // The whole row: every step made once (one chain start, shared leading terms of blocks),
  // extension values whole (one step per extension sum or product, the lanes of a register
  // or of a mix value packed once), no value that no constraint needs, the constants first.
  const ornix::testing::StepProgramFigures row{
      20945, 14479, 6466, 6465, {351, 6, 789, 126, 4905, 2813, 5489, 1, 6205, 260}};
  EXPECT_EQ(ornix::testing::figures_of(sys.program()), row);

  ornix::testing::expect_program_ends(
      sys.program(), {357, {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 48, 49151, 65535, 16384}, {96, 97, 103, 354, 355, 356},
                      6449, 449, 6464});
  std::map<StepOp, size_t> ops;
  std::set<uint64_t> taps_read;
  std::vector<uint64_t> outputs_order, mix_order;
  for (const Step& s : sys.program().steps) {
    ops[StepOp(s.op)]++;
    if (StepOp(s.op) == StepOp::PushTap) taps_read.insert(s.a);
    if (StepOp(s.op) == StepOp::PushGlobal && s.a == 0) outputs_order.push_back(s.b);
    if (StepOp(s.op) == StepOp::PushGlobal && s.a == 1) mix_order.push_back(s.b);
  }
  EXPECT_EQ(ops[StepOp::MixStart], 1u);
  EXPECT_EQ(ops[StepOp::MixConstraint], 6205u);
  EXPECT_EQ(ops[StepOp::MixConditional], 260u);
  EXPECT_EQ(ops[StepOp::PushGlobal], 126u);
  EXPECT_EQ(ops[StepOp::PushConst], 351u);
  EXPECT_EQ(taps_read.size(), 789u);
  EXPECT_FALSE(taps_read.count(119));  // the code column is never read
  EXPECT_EQ(sys.program().mix_vars, 6466u);
  EXPECT_EQ(sys.program().result, 6465u);
  // The last step folds the last accumulation arm's block (its 15 terms are the entries just
  // before it) into the chain.
  const Step& last = sys.program().steps.back();
  EXPECT_EQ(StepOp(last.op), StepOp::MixConditional);
  EXPECT_EQ(last.a, 6449u);
  EXPECT_EQ(last.c, 6464u);
  // Outputs in the order of their first read.
  std::vector<uint64_t> want;
  auto run = [&](uint64_t a, uint64_t b) {
    for (uint64_t i = a; i <= b; ++i) want.push_back(i);
  };
  run(33, 48), run(54, 69), run(0, 15), run(17, 32);
  for (uint64_t g : {16, 87, 86, 89, 88}) want.push_back(g);
  run(70, 85);
  for (uint64_t g : {53, 52, 51, 50, 49}) want.push_back(g);
  EXPECT_EQ(outputs_order, want);
  // The mix in the order of first use: the big-integer challenge's lanes 0 and 1, then 3 and 2;
  // then in groups of four, each from its last cell down (the order in which a whole value
  // packs its lanes), mix[7] (where every denominator starts), mix[1] to mix[6], then mix[0].
  want = {32, 33, 35, 34};
  for (uint64_t k : {7, 1, 2, 3, 4, 5, 6, 0})
    for (uint64_t i = 4; i-- > 0;) want.push_back(4 * k + i);
  EXPECT_EQ(mix_order, want);
}

// The program is fixed by the constraint code alone: recording its steps with every
// operation's operands made in the other order gives it again, step for step.
TEST(Rv32imConstraintStructureTest, StepProgramDoesNotDependOnEvaluationOrder) {
  ornix::testing::expect_order_independent(rv32im_constraint_system().program());
}

TEST(Rv32imConstraintStructureTest, TapTable) {
  const TapTable& t = rv32im_constraint_system().taps();
  EXPECT_EQ(t.tap_count(), 790u);
  EXPECT_EQ(t.register_count, 315u);
  EXPECT_EQ((std::vector<size_t>(t.group_starts.begin(), t.group_starts.end())),
            (std::vector<size_t>{0, 119, 120, 790}));
  EXPECT_EQ((std::vector<uint16_t>(t.combo_backs.begin(), t.combo_backs.end())),
            (std::vector<uint16_t>{0, 0, 1, 0, 1, 2, 3, 4, 68, 0, 2, 7, 15, 16}));
  EXPECT_EQ((std::vector<uint16_t>(t.combo_starts.begin(), t.combo_starts.end())),
            (std::vector<uint16_t>{0, 1, 3, 9, 14}));
  // The columns' combos, as runs (group, first column, combo).
  struct Run {
    size_t group, first, last, combo;
  };
  const std::vector<Run> runs = {{0, 0, 11, 1},    {0, 12, 98, 0},   {0, 99, 102, 1}, {1, 0, 0, 0},  {2, 0, 0, 1},
                                 {2, 1, 13, 0},    {2, 14, 17, 1},   {2, 18, 28, 0},  {2, 29, 34, 1}, {2, 35, 35, 0},
                                 {2, 36, 99, 2},   {2, 100, 131, 3}, {2, 132, 210, 0}};
  for (const Run& r : runs)
    for (size_t col = r.first; col <= r.last; ++col) {
      const size_t first = [&] {
        for (size_t i = t.group_starts[r.group]; i < t.group_starts[r.group + 1]; ++i)
          if (t.taps[i].offset == col) return i;
        return size_t(-1);
      }();
      ASSERT_NE(first, size_t(-1));
      EXPECT_EQ(t.taps[first].combo, r.combo) << "group " << r.group << " column " << col;
    }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2
