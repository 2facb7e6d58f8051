// The figures of a recorded step program that its circuit's definition fixes: the number of
// steps, the sizes of the two work vectors, the result entry and the steps of each op, so that
// a structure test compares a whole row at once and a change of sharing shows in every figure
// it moves.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

#include "zkp/verify/step_program.h"

namespace ornix::testing {

struct StepProgramFigures {
  size_t steps = 0, fp_vars = 0, mix_vars = 0, result = 0;
  std::array<size_t, 10> ops{};  // PushConst, PushConstExt, PushTap, PushGlobal, Add, Sub, Mul,
                                 // MixStart, MixConstraint, MixConditional
  bool operator==(const StepProgramFigures&) const = default;
};

inline StepProgramFigures figures_of(const StepProgram& p) {
  StepProgramFigures f{p.steps.size(), p.fp_vars, p.mix_vars, p.result, {}};
  for (const Step& s : p.steps) ++f.ops.at(s.op);
  return f;
}

inline std::ostream& operator<<(std::ostream& os, const StepProgramFigures& f) {
  os << f.steps << " steps, fp_vars " << f.fp_vars << ", mix_vars " << f.mix_vars << ", result " << f.result
     << ", ops";
  for (size_t n : f.ops) os << ' ' << n;
  return os;
}

// The ends of a program: `constants` constant pushes first, their leading values (lane 0)
// `first`, the extension constants at the steps `ext_at`; then the one chain start; and the
// last step, a MixConditional of mix entry `a`, condition entry `b` and inner entry `c`.
struct ProgramEnds {
  size_t constants;
  std::vector<uint32_t> first;
  std::vector<size_t> ext_at;
  uint64_t a, b, c;
};

inline void expect_program_ends(const StepProgram& p, const ProgramEnds& e) {
  ASSERT_GT(p.steps.size(), e.constants);
  std::vector<uint32_t> first;
  std::vector<size_t> ext_at;
  for (size_t i = 0; i < e.constants; ++i) {
    const StepOp op = StepOp(p.steps[i].op);
    ASSERT_TRUE(op == StepOp::PushConst || op == StepOp::PushConstExt) << "step " << i;
    if (first.size() < e.first.size()) first.push_back(p.steps[i].value);
    if (op == StepOp::PushConstExt) ext_at.push_back(i);
  }
  EXPECT_EQ(first, e.first);
  EXPECT_EQ(ext_at, e.ext_at);
  EXPECT_EQ(StepOp(p.steps[e.constants].op), StepOp::MixStart) << "the chain start follows the constants";
  const Step& last = p.steps.back();
  EXPECT_EQ(StepOp(last.op), StepOp::MixConditional);
  EXPECT_EQ((std::array<uint64_t, 3>{last.a, last.b, last.c}), (std::array<uint64_t, 3>{e.a, e.b, e.c}));
}

}  // namespace ornix::testing
