// Whether a recorded step program depends on the order in which its steps were made. C++
// leaves the order of the operands of one expression to the compiler, so the recording of the
// same constraint code may make the steps of `a * b + c * d` in either order. The replay makes
// the program's steps again into a fresh recorder, every operation's operands in the reverse
// order (the right operand, the value before its chain, the inner chain before the condition
// before the outer one), as a compiler that evaluates right to left would, and gives what that
// recording finishes as: a program fixed by its expressions equals the original step for step.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "zkp/prove/constraint_builder.h"

namespace ornix::testing {

struct ReplayedProgram {
  StepRecorder recorder;
  StepProgram program{};
};

inline void replay_right_to_left(const StepProgram& p, ReplayedProgram& out) {
  StepRecorder& rec = out.recorder;
  // The entry numbers of the program's steps: fp entries, then mix entries, in program order.
  std::vector<size_t> fp_step, mix_step;
  for (size_t i = 0; i < p.steps.size(); ++i)
    (StepOp(p.steps[i].op) <= StepOp::Mul ? fp_step : mix_step).push_back(i);
  std::vector<uint64_t> fp_new(fp_step.size(), ~uint64_t{0}), mix_new(mix_step.size(), ~uint64_t{0});
  std::map<uint64_t, uint32_t> tap_reads;  // a tap read again is read under another view

  struct Frame {
    bool mix;
    uint64_t idx;
    size_t next = 0;
  };
  std::vector<Frame> stack{{true, p.result}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Step& s = p.steps[f.mix ? mix_step[f.idx] : fp_step[f.idx]];
    const StepOp op = StepOp(s.op);
    std::vector<std::pair<bool, uint64_t>> ops;  // right to left
    if (op == StepOp::Add || op == StepOp::Sub || op == StepOp::Mul) ops = {{false, s.b}, {false, s.a}};
    if (op == StepOp::MixConstraint) ops = {{false, s.b}, {true, s.a}};
    if (op == StepOp::MixConditional) ops = {{true, s.c}, {false, s.b}, {true, s.a}};
    if (f.next < ops.size()) {
      const auto [mix, idx] = ops[f.next++];
      if ((mix ? mix_new[idx] : fp_new[idx]) == ~uint64_t{0}) stack.push_back({mix, idx});
      continue;
    }
    uint64_t made = 0;
    switch (op) {
      case StepOp::PushConst:
        made = rec.push_const(s.value);
        break;
      case StepOp::PushConstExt:
        made = rec.push_const_ext({step_ext_const(s, 0), step_ext_const(s, 1), step_ext_const(s, 2), step_ext_const(s, 3)});
        break;
      case StepOp::PushTap:
        made = rec.push_tap(s.a, tap_reads[s.a]++);
        break;
      case StepOp::PushGlobal:
        made = rec.push_global(s.a, s.b);
        break;
      case StepOp::Add:
      case StepOp::Sub:
      case StepOp::Mul:
        made = rec.fp_step(op, fp_new[s.a], fp_new[s.b]);
        break;
      case StepOp::MixStart:
        made = rec.mix_step(op);
        break;
      case StepOp::MixConstraint:
        made = rec.mix_step(op, mix_new[s.a], fp_new[s.b]);
        break;
      case StepOp::MixConditional:
        made = rec.mix_step(op, mix_new[s.a], fp_new[s.b], mix_new[s.c]);
        break;
    }
    (f.mix ? mix_new[f.idx] : fp_new[f.idx]) = made;
    stack.pop_back();
  }
  out.program = rec.finish(mix_new[p.result]);
}

// Two programs are equal step for step.
inline void expect_same_program(const StepProgram& a, const StepProgram& b) {
  ASSERT_EQ(a.steps.size(), b.steps.size());
  EXPECT_EQ(a.fp_vars, b.fp_vars);
  EXPECT_EQ(a.mix_vars, b.mix_vars);
  EXPECT_EQ(a.result, b.result);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const Step &x = a.steps[i], &y = b.steps[i];
    if ((x.op != y.op || x.value != y.value || x.a != y.a || x.b != y.b || x.c != y.c) && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "the first differing step is " << first;
}

// The program equals its right-to-left replay, step for step.
inline void expect_order_independent(const StepProgram& p) {
  ReplayedProgram r;
  replay_right_to_left(p, r);
  expect_same_program(p, r.program);
}

}  // namespace ornix::testing
