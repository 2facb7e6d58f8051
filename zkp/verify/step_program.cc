/*
 * Interprets a circuit's constraint program. Each step appends one value, either to a list of
 * extension-field values or to a list of mix accumulators, and operands name earlier entries by
 * their position in those lists. Taps, outputs and mix enter through push steps. Mix steps fold
 * values into a running random linear combination, and the accumulator named by result is
 * returned.
 */
#include "zkp/verify/step_program.h"

#include <string>
#include <vector>

#include "common/fatal.h"

namespace ornix {
namespace {

// An operand index beyond the values built so far is fatal.
template <typename T>
const T& at(const std::vector<T>& v, uint64_t i) {
  if (i >= v.size()) fatal("step program operand " + std::to_string(i) + " out of range");
  return v[i];
}

}  // namespace

MixAccumulator poly_ext_eval(const StepProgram& program, const FpExt& constraint_mix,
                             std::span<const FpExt> eval_us, std::span<const Fp> outputs,
                             std::span<const Fp> mix) {
  std::vector<FpExt> fp_vars;
  std::vector<MixAccumulator> mix_vars;
  fp_vars.reserve(program.fp_vars);
  mix_vars.reserve(program.mix_vars);
  for (const Step& s : program.steps) {
    switch (static_cast<StepOp>(s.op)) {
      case StepOp::PushConst:
        fp_vars.push_back(FpExt(Fp(s.value)));
        break;
      case StepOp::PushConstExt:
        fp_vars.push_back(FpExt(Fp(step_ext_const(s, 0)), Fp(step_ext_const(s, 1)), Fp(step_ext_const(s, 2)),
                                Fp(step_ext_const(s, 3))));
        break;
      case StepOp::PushTap:
        if (s.a >= eval_us.size()) fatal("step program tap index out of range");
        fp_vars.push_back(eval_us[s.a]);
        break;
      // Argument a selects outputs (0) or mix (1), and b indexes into that slice.
      case StepOp::PushGlobal: {
        std::span<const Fp> slice;
        if (s.a == 0) {
          slice = outputs;
        } else if (s.a == 1) {
          slice = mix;
        } else {
          fatal("step program argument slice out of range");
        }
        if (s.b >= slice.size()) fatal("step program global index out of range");
        fp_vars.push_back(FpExt(slice[s.b]));
        break;
      }
      case StepOp::Add:
        fp_vars.push_back(at(fp_vars, s.a) + at(fp_vars, s.b));
        break;
      case StepOp::Sub:
        fp_vars.push_back(at(fp_vars, s.a) - at(fp_vars, s.b));
        break;
      case StepOp::Mul:
        fp_vars.push_back(at(fp_vars, s.a) * at(fp_vars, s.b));
        break;
      case StepOp::MixStart:
        mix_vars.push_back({FpExt::zero(), FpExt::one()});
        break;
      // Adds the value times the current multiplier, then multiplies the multiplier by
      // constraint_mix. Starting from MixStart, constraints c1 then c2 give total c1 + c2*m and
      // multiplier m^2.
      case StepOp::MixConstraint: {
        MixAccumulator x = at(mix_vars, s.a);
        mix_vars.push_back({x.total + x.multiplier * at(fp_vars, s.b), x.multiplier * constraint_mix});
        break;
      }
      // Adds value b times y's total, scaled by x's multiplier; the new multiplier is the product
      // of both multipliers.
      case StepOp::MixConditional: {
        MixAccumulator x = at(mix_vars, s.a);
        MixAccumulator y = at(mix_vars, s.c);
        mix_vars.push_back({x.total + at(fp_vars, s.b) * y.total * x.multiplier, x.multiplier * y.multiplier});
        break;
      }
      default:
        fatal("step program: unknown op " + std::to_string(s.op));
    }
  }
  // The declared counts must match what the steps produced.
  if (fp_vars.size() != program.fp_vars) fatal("Miscalculated capacity for fp_vars");
  if (mix_vars.size() != program.mix_vars) fatal("Miscalculated capacity for mix_vars");
  return at(mix_vars, program.result);
}

}  // namespace ornix
