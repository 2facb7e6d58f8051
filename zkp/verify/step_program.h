// The constraint polynomial of a circuit as a straight-line program over FpExt, and its
// interpreter. The verifier evaluates it once per seal at the out-of-domain point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix {

enum class StepOp : uint32_t {
  PushConst = 0,
  PushConstExt = 1,
  PushTap = 2,
  PushGlobal = 3,
  Add = 4,
  Sub = 5,
  Mul = 6,
  MixStart = 7,
  MixConstraint = 8,
  MixConditional = 9,
};

// One 32-byte step. PushConstExt keeps its four constants in the words of value, a and b.
struct Step {
  uint32_t op;
  uint32_t value;
  uint64_t a;
  uint64_t b;
  uint64_t c;
};
static_assert(sizeof(Step) == 32);

struct StepProgram {
  std::span<const Step> steps;
  size_t fp_vars;
  size_t mix_vars;
  size_t result;
};

struct MixAccumulator {
  FpExt total;
  FpExt multiplier;
};

// Runs the program. args[0] is the circuit outputs, args[1] the mix.
MixAccumulator poly_ext_eval(const StepProgram& program, const FpExt& constraint_mix,
                             std::span<const FpExt> eval_us, std::span<const Fp> outputs,
                             std::span<const Fp> mix);

// The four 32-bit constants of a PushConstExt step.
inline uint32_t step_ext_const(const Step& s, size_t i) {
  switch (i) {
    case 0:
      return s.value;
    case 1:
      return static_cast<uint32_t>(s.a);
    case 2:
      return static_cast<uint32_t>(s.a >> 32);
    default:
      return static_cast<uint32_t>(s.b);
  }
}

}  // namespace ornix
