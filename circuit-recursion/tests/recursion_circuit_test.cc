// The shape of the recursion circuit's constraint polynomial as the row kernels give it in
// constraint mode: its taps, its degree, its top-level blocks and the running exponents at
// which its terms and blocks stand.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "circuit-recursion/circuit/recursion_circuit.h"
#include "circuit-recursion/circuit/recursion_system.h"
#include "zkp/prove/constraint_analysis.h"
#include "zkp/prove/tests/step_program_figures.h"
#include "zkp/prove/tests/step_order_replay.h"

namespace ornix::recursion {
namespace {

// Follows the running exponent of every chain: the exponents at which terms and blocks are
// applied, and the top level's blocks with their exponent and size.
class ExponentContext {
 public:
  struct Val {};
  struct Mix {
    size_t e = 0;
    size_t depth = 0;
  };
  friend Val operator+(Val, Val) { return {}; }
  friend Val operator-(Val, Val) { return {}; }
  friend Val operator*(Val, Val) { return {}; }

  Val tap(size_t, size_t, size_t) { return {}; }
  Val konst(uint32_t) { return {}; }
  Val output(size_t) { return {}; }
  Val mix(size_t) { return {}; }
  Mix mix_start() { return {0, ++depth_}; }
  Mix constrain(Mix m, Val) {
    eqz_.insert(m.e);
    return {m.e + 1, m.depth};
  }
  Mix mix_if(Mix outer, Val, Mix inner) {
    cond_.insert(outer.e);
    --depth_;
    if (outer.depth == 1) top_.push_back({outer.e, inner.e});
    return {outer.e + inner.e, outer.depth};
  }

  std::set<size_t> eqz_, cond_;
  std::vector<std::pair<size_t, size_t>> top_;
  size_t depth_ = 0;
};

TEST(RecursionCircuitTest, TopLevelBlocksAndExponentTable) {
  ExponentContext ec;
  const auto result = RecursionCircuit().constraints(ec);
  EXPECT_EQ(result.e, 1778u);
  const std::vector<std::pair<size_t, size_t>> want_top = {
      {0, 363},   {363, 138}, {501, 32}, {533, 96}, {629, 67},  {696, 64},  {760, 102}, {862, 0},
      {862, 0},   {862, 0},   {862, 0},  {862, 0},  {862, 0},   {862, 0},   {862, 0},   {862, 45},
      {907, 100}, {1007, 45}, {1052, 5}, {1057, 5}, {1062, 45}, {1107, 10}, {1117, 0},  {1117, 0},
      {1117, 0},  {1117, 0},  {1117, 0}, {1117, 0}, {1117, 0},  {1117, 12}, {1129, 48}, {1177, 12},
      {1189, 4},  {1193, 4},  {1197, 12}, {1209, 4}, {1213, 4},  {1217, 4},  {1221, 36}, {1257, 521}};
  EXPECT_EQ(ec.top_, want_top);
  std::set<size_t> table;
  for (size_t e = 0; e <= 101; ++e) table.insert(e);
  for (size_t e : {103,  110,  121,  122,  132,  137,  144,  151,  158,  168,  177,  188,  203,  216,
                   224,  228,  231,  242,  243,  258,  265,  272,  279,  289,  298,  309,  324,  337,
                   345,  352,  363,  420,  501,  516,  533,  629,  696,  760,  862,  907,  1007, 1052,
                   1057, 1062, 1107, 1117, 1129, 1177, 1189, 1193, 1197, 1209, 1213, 1217, 1221, 1257})
    table.insert(e);
  std::set<size_t> used = ec.eqz_;
  used.insert(ec.cond_.begin(), ec.cond_.end());
  EXPECT_EQ(used, table);
  EXPECT_EQ(table.size(), 158u);
  EXPECT_EQ(ec.eqz_.size(), 104u);
  EXPECT_EQ(ec.cond_.size(), 93u);
}

TEST(RecursionCircuitTest, TapsAndDegree) {
  AnalysisContext ac;
  const auto m = RecursionCircuit().constraints(ac);
  EXPECT_EQ(m.degree, 5u);
  std::set<std::tuple<size_t, size_t, size_t>> want;
  auto add = [&](size_t g, size_t first, size_t last, std::vector<size_t> backs) {
    for (size_t c = first; c <= last; ++c)
      for (size_t b : backs) want.insert({g, c, b});
  };
  add(kRegisterGroupAccum, 0, 3, {0, 1});
  add(kRegisterGroupAccum, 4, 11, {0});
  add(kRegisterGroupCode, 0, 22, {0});
  add(kRegisterGroupData, 0, 4, {0, 1});
  add(kRegisterGroupData, 92, 93, {0, 1});
  add(kRegisterGroupData, 5, 25, {0});
  add(kRegisterGroupData, 58, 59, {0});
  add(kRegisterGroupData, 126, 127, {0});
  add(kRegisterGroupData, 26, 57, {0, 1, 2, 3, 4, 68});
  add(kRegisterGroupData, 60, 91, {0, 1, 2, 3, 4, 68});
  add(kRegisterGroupData, 94, 113, {0, 1, 2, 7, 15, 16});
  add(kRegisterGroupData, 125, 125, {0, 1, 2, 7, 15, 16});
  add(kRegisterGroupData, 114, 124, {0, 2, 7, 15, 16});
  EXPECT_EQ(want.size(), 643u);
  EXPECT_EQ(ac.taps(), want);
  EXPECT_EQ(ac.outputs_used(), 32u);
  EXPECT_EQ(ac.mix_used(), 20u);
}

// The recorded step program's whole row and its ends: every step made once, so the blocks
// that one chain serves (the same block under several conditions) and the leading terms that
// sibling chains share are one; the constants first, then the one chain start; every tap read
// once per view (the Poseidon2 state's 24 cells and the aux cells that micro-op slots 1 and 2
// read as the slot before's are read again); the last step folds the digit and selector checks
// of macro-op rows into the chain.
TEST(RecursionCircuitTest, StepProgramFigures) {
  const StepProgram& p = recursion_system().program();
  const ornix::testing::StepProgramFigures want{12519, 11290, 1229, 1228, {284, 0, 669, 52, 4130, 1386, 4769, 1, 1076, 152}};
  EXPECT_EQ(ornix::testing::figures_of(p), want);
  ornix::testing::expect_program_ends(
      p, {284, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, Fp::kP - 11, 65536, 16, 32, 64, 128}, {}, 1049, 852, 1227});
  std::map<uint64_t, size_t> reads;
  std::vector<std::pair<uint64_t, uint64_t>> globals;
  for (const Step& s : p.steps) {
    if (StepOp(s.op) == StepOp::PushTap) ++reads[s.a];
    if (StepOp(s.op) == StepOp::PushGlobal) globals.push_back({s.a, s.b});
  }
  EXPECT_EQ(reads.size(), 643u);
  // Read again: the Poseidon2 state cells data 90..113, and the aux cells of slots 0 and 1
  // (data 101 and 113) once more as the slot before's.
  const OwnedTapTable& tt = recursion_system().owned_taps();
  std::map<uint64_t, size_t> again;
  for (const auto& [tap, n] : reads)
    if (n > 1) again[tap] = n;
  std::map<uint64_t, size_t> want_again;
  for (size_t c = 90; c <= 113; ++c) want_again[tt.tap_index(kRegisterGroupData, c, 0)] = c == 101 || c == 113 ? 3 : 2;
  EXPECT_EQ(again, want_again);
  // The 32 outputs in order, then the 20 mix values.
  ASSERT_EQ(globals.size(), 52u);
  for (uint64_t k = 0; k < 32; ++k) EXPECT_EQ(globals[k], std::make_pair(uint64_t{0}, k));
  std::set<uint64_t> mix;
  for (size_t k = 32; k < 52; ++k) {
    EXPECT_EQ(globals[k].first, 1u);
    mix.insert(globals[k].second);
  }
  EXPECT_EQ(mix.size(), 20u);
}

// The program is fixed by the constraint code alone: recording its steps with every
// operation's operands made in the other order gives it again, step for step.
TEST(RecursionCircuitTest, StepProgramDoesNotDependOnEvaluationOrder) {
  ornix::testing::expect_order_independent(recursion_system().program());
}

}  // namespace
}  // namespace ornix::recursion
