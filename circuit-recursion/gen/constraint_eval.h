// The constraint program of a circuit evaluated over a backend, step for step as the core
// verifier's interpreter does it.
#pragma once

#include <span>
#include <vector>

#include "common/fatal.h"
#include "core/fp_ext.h"
#include "zkp/verify/step_program.h"

namespace ornix::recursion::gen {

// Replays a StepProgram over any backend B with konst, add, sub and mul, keeping two stacks
// addressed by index: fp for values and acc for mix accumulators. The result is the total of
// accumulator program.result.
template <class B>
typename B::Val eval_constraints(B& b, const StepProgram& program, const typename B::Val& constraint_mix,
                                 std::span<const typename B::Val> eval_us, std::span<const typename B::Val> outputs,
                                 std::span<const typename B::Val> mix) {
  using Val = typename B::Val;
  // total is the running mixed sum; multiplier is constraint_mix raised to the number of
  // constraints folded in so far.
  struct Acc {
    Val total, multiplier;
  };
  std::vector<Val> fp;
  std::vector<Acc> acc;
  fp.reserve(program.fp_vars);
  acc.reserve(program.mix_vars);
  for (const Step& s : program.steps) {
    switch (static_cast<StepOp>(s.op)) {
      case StepOp::PushConst:
        fp.push_back(b.konst(FpExt(Fp(s.value))));
        break;
      case StepOp::PushConstExt:
        fp.push_back(b.konst(FpExt(Fp(step_ext_const(s, 0)), Fp(step_ext_const(s, 1)), Fp(step_ext_const(s, 2)),
                                   Fp(step_ext_const(s, 3)))));
        break;
      case StepOp::PushTap:
        fp.push_back(eval_us[s.a]);
        break;
      case StepOp::PushGlobal:
        // A global with a == 0 is taken from outputs; any other a reads mix.
        fp.push_back(s.a == 0 ? outputs[s.b] : mix[s.b]);
        break;
      case StepOp::Add:
        fp.push_back(b.add(fp[s.a], fp[s.b]));
        break;
      case StepOp::Sub:
        fp.push_back(b.sub(fp[s.a], fp[s.b]));
        break;
      case StepOp::Mul:
        fp.push_back(b.mul(fp[s.a], fp[s.b]));
        break;
      case StepOp::MixStart:
        acc.push_back({b.konst(FpExt()), b.konst(FpExt::one())});
        break;
      case StepOp::MixConstraint: {
        // Copied rather than referenced, because push_back on acc can reallocate it.
        const Acc x = acc[s.a];
        // Adds multiplier·constraint and advances the power: from (0, 1), constraints c0 and c1
        // give total c0 + mix·c1 and multiplier mix².
        acc.push_back({b.add(x.total, b.mul(x.multiplier, fp[s.b])), b.mul(x.multiplier, constraint_mix)});
        break;
      }
      case StepOp::MixConditional: {
        // Adds y's total, scaled by the condition fp[s.b], at x's current power, then advances x
        // by y's multiplier.
        const Acc x = acc[s.a], y = acc[s.c];
        acc.push_back({b.add(x.total, b.mul(b.mul(fp[s.b], y.total), x.multiplier)),
                       b.mul(x.multiplier, y.multiplier)});
        break;
      }
      default:
        fatal("step program: unknown op " + std::to_string(s.op));
    }
  }
  return acc[program.result].total;
}

}  // namespace ornix::recursion::gen
