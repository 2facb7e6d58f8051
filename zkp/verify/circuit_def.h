// What a circuit supplies to the generic STARK verifier.
#pragma once

#include <cstddef>

#include "zkp/verify/protocol_info.h"
#include "zkp/verify/step_program.h"
#include "zkp/verify/taps.h"

namespace ornix {

struct CircuitDef {
  ProtocolInfo tag;
  size_t output_count;
  size_t mix_size;
  const TapTable* taps;
  const StepProgram* program;
};

}  // namespace ornix
