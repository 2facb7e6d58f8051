// The shape of the Keccak constraint polynomial: positions, constant-zero terms, the blocks
// of the root and the groups of the control states with their weights, the exponents used,
// and the recorded step program (its op counts, the taps it reads once each, its global
// reads in order). The figures are those of the circuit's definition; a difference is a
// difference of the tree or of its sharing.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "zkp/prove/tests/step_program_figures.h"
#include "zkp/prove/tests/step_order_replay.h"

namespace ornix::circuit::keccak {
namespace {

// A context that knows of each value only whether it is the constant zero, and of each
// block its terms, the folds made into it and the exponents used.
class ShapeContext {
 public:
  struct Val {
    bool zero;
  };
  struct Mix {
    size_t power;
    size_t id;
  };
  struct Fold {
    size_t outer, at, size;
  };

  Val tap(size_t, size_t, size_t) { return {false}; }
  Val konst(uint32_t v) { return {v == 0}; }
  Val output(size_t) { return {false}; }
  Val mix(size_t) { return {false}; }
  Mix mix_start() { return {0, next_id_++}; }
  Mix constrain(Mix m, Val v) {
    exponents.insert(m.power);
    ++positions;
    if (v.zero) ++zeros;
    return {m.power + 1, m.id};
  }
  Mix mix_if(Mix outer, Val, Mix inner) {
    exponents.insert(outer.power);
    folds.push_back({outer.id, outer.power, inner.power});
    return {outer.power + inner.power, outer.id};
  }

  size_t positions = 0, zeros = 0;
  std::set<size_t> exponents;
  std::vector<Fold> folds;

 private:
  size_t next_id_ = 0;
};

ShapeContext::Val operator+(ShapeContext::Val a, ShapeContext::Val b) { return {a.zero && b.zero}; }
ShapeContext::Val operator-(ShapeContext::Val a, ShapeContext::Val b) { return {a.zero && b.zero}; }
ShapeContext::Val operator*(ShapeContext::Val a, ShapeContext::Val b) { return {a.zero || b.zero}; }

TEST(KeccakConstraintShape, PositionsBlocksAndExponents) {
  ShapeContext s;
  const auto root = KeccakCircuit{}.constraints(s);
  EXPECT_EQ(root.power, 15942u);
  EXPECT_EQ(s.positions, 15942u);
  EXPECT_EQ(s.zeros, 3856u);
  EXPECT_EQ(s.exponents.size(), 2175u);
  EXPECT_EQ(s.folds.size(), 55u);

  // The root's own folds, in order: the two cycle blocks, the first-cycle block, the
  // transitions, then the twelve groups.
  std::vector<std::pair<size_t, size_t>> top;
  for (const auto& f : s.folds)
    if (f.outer == root.id) top.push_back({f.at, f.size});
  const std::vector<std::pair<size_t, size_t>> expected = {
      {4, 1},        {5, 1},         {6, 5},         {11, 86},       {123, 932},     {1055, 1766},
      {2821, 1766},  {4587, 1766},   {6353, 1556},   {7909, 916},    {8825, 916},    {9741, 942},
      {10683, 942},  {11625, 2165},  {13790, 1236},  {15026, 916}};
  EXPECT_EQ(top, expected);
  std::set<size_t> high;
  for (size_t e : s.exponents)
    if (e >= 2165) high.insert(e);
  EXPECT_EQ(high, (std::set<size_t>{2821, 4587, 6353, 7909, 8825, 9741, 10683, 11625, 13790, 15026}));
}

TEST(KeccakConstraintShape, RecordedStepProgram) {
  const KeccakConstraintSystem& sys = keccak_constraint_system();
  const StepProgram& p = sys.program();
  std::map<StepOp, size_t> ops;
  std::vector<uint64_t> globals;
  std::set<uint64_t> taps;
  size_t tap_reads = 0;
  for (const Step& st : p.steps) {
    ++ops[StepOp(st.op)];
    if (StepOp(st.op) == StepOp::PushGlobal) {
      EXPECT_EQ(st.a, 0u) << "only the globals' slice is read";
      globals.push_back(st.b);
    }
    if (StepOp(st.op) == StepOp::PushTap) {
      taps.insert(st.a);
      ++tap_reads;
    }
  }
  EXPECT_EQ(ops[StepOp::MixStart], 1u);
  EXPECT_EQ(ops[StepOp::MixConstraint], 13435u);
  EXPECT_EQ(ops[StepOp::MixConditional], 55u);
  EXPECT_EQ(p.mix_vars, 13491u);
  EXPECT_EQ(p.result, 13490u);
  EXPECT_EQ(ops[StepOp::PushConstExt], 0u);

  // Every data tap once; the accum and code taps never.
  const TapTable& t = sys.taps();
  EXPECT_EQ(t.taps.size(), 3631u);
  EXPECT_EQ(t.combo_count, 4u);
  EXPECT_EQ(tap_reads, 3629u);
  EXPECT_EQ(taps.size(), 3629u);
  EXPECT_EQ(*taps.begin(), 2u);
  EXPECT_EQ(*taps.rbegin(), 3630u);

  std::vector<uint64_t> order = {16};
  for (uint64_t i = 0; i < 16; ++i) order.push_back(i);
  EXPECT_EQ(globals, order);

  // The last step folds the group of control state 11 into the root.
  const Step& last = p.steps.back();
  EXPECT_EQ(StepOp(last.op), StepOp::MixConditional);
  EXPECT_EQ(last.a, 12573u);
  EXPECT_EQ(last.c, 13489u) << "group 11's 916 terms lie between the root and the fold";
  // The whole row and the program's ends: the 180 constants, then the one chain start.
  const ornix::testing::StepProgramFigures want{
      57203, 43712, 13491, 13490, {180, 0, 3629, 17, 11680, 12089, 16117, 1, 13435, 55}};
  EXPECT_EQ(ornix::testing::figures_of(p), want);
  ornix::testing::expect_program_ends(p, {180, {0, 1, 11, 9, 4, 2, 5, 6, 7, 8, 23, 3, 10, 16, 32, 64}, {}, 12573, 304, 13489});
  std::vector<size_t> global_at;
  for (size_t i = 0; i < p.steps.size(); ++i)
    if (StepOp(p.steps[i].op) == StepOp::PushGlobal) global_at.push_back(i);
  // Global 16 in the first block; then globals 0 to 15, each read where its check is made
  // (tap, global, difference, term).
  std::vector<size_t> want_at = {197};
  for (size_t k = 0; k < 16; ++k) want_at.push_back(474 + 4 * k);
  EXPECT_EQ(global_at, want_at);
  EXPECT_LE(sys.degree(), kMaxConstraintDegree);
}

// The program is fixed by the constraint code alone: recording its steps with every
// operation's operands made in the other order gives it again, step for step.
TEST(KeccakConstraintShape, StepProgramDoesNotDependOnEvaluationOrder) {
  ornix::testing::expect_order_independent(keccak_constraint_system().program());
}

// The tap table follows from rho: a column of the lane bits is read three rows back when its
// bit lands in the low half after the rotation, else four rows back.
TEST(KeccakConstraintShape, TapCombosFromRho) {
  const TapTable& t = keccak_constraint_system().taps();
  size_t combo_columns[4] = {};
  for (const TapRecord& r : t.taps)
    if (r.group == kRegisterGroupData && r.back == 0) ++combo_columns[r.combo];
  EXPECT_EQ(combo_columns[0], 163u);
  EXPECT_EQ(combo_columns[1], 133u);
  auto backs_of = [&](size_t col) {
    std::vector<size_t> b;
    for (const TapRecord& r : t.taps)
      if (r.group == kRegisterGroupData && r.offset == col) b.push_back(r.back);
    return b;
  };
  for (int lane = 0; lane < 25; ++lane)
    for (int j = 0; j < 32; ++j) {
      const size_t col = 16 + 32 * size_t(lane) + size_t(j);
      const size_t far = (j + kRho[size_t(lane)]) % 64 < 32 ? 3 : 4;
      EXPECT_EQ(backs_of(col), (std::vector<size_t>{0, 1, 2, far})) << col;
    }
  EXPECT_EQ(backs_of(932), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(backs_of(1095), (std::vector<size_t>{0}));
}

}  // namespace
}  // namespace ornix::circuit::keccak
