// The RV32IM circuit as the one-source constraint machinery sees it: its tag, globals, mix and
// group widths, and its constraint polynomial, which is the circuit's own step code run in
// constraint mode: the Top step of a cycle (data group), then the row's accumulation step
// (accum group), as one chain of terms.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "circuit-rv32im/components/accum/accum_mode.h"
#include "circuit-rv32im/components/accum/top_accum.h"
#include "circuit-rv32im/components/constraint_mode.h"
#include "circuit-rv32im/components/top_step.h"
#include "circuit-rv32im/constraints/lazy_reads.h"
#include "circuit-rv32im/layout/top_layout.h"
#include "zkp/prove/constraint_system.h"
#include "zkp/verify/protocol_info.h"

namespace ornix::circuit::rv32im_v2 {

struct Rv32imCircuit {
  static constexpr size_t kOutputCount = 90;
  static constexpr size_t kMixSize = 36;
  static constexpr std::array<size_t, 3> kGroupWidths = {103, 1, 211};  // accum, code, data

  ProtocolInfo tag() const { return ProtocolInfo("RV32IM:v2rev2___"); }
  size_t output_count() const { return kOutputCount; }
  size_t mix_size() const { return kMixSize; }
  std::array<size_t, 3> group_widths() const { return kGroupWidths; }

  // The contexts that observe the reads (the tap analysis and the step recorder) see only the
  // reads that reach an operation; the numeric evaluations read eagerly, which gives the same
  // values.
  template <typename C>
  typename C::Mix constraints(C& c) const {
    if constexpr (std::is_same_v<C, AnalysisContext> || std::is_same_v<C, RecordingContext>) {
      LazyReadContext<C> lazy(c);
      return chain(lazy);
    } else {
      return chain(c);
    }
  }

  // The Top step's terms, then the accumulation step's, as one chain.
  template <typename C>
  typename C::Mix chain(C& c) const {
    components::ConstraintMode<C> top(c);
    components::exec_Top(top, cpu::kTopLayout);
    components::ConstraintAccumMode<C> accum(c, top.result());
    components::exec_TopAccum(accum, cpu::kTopLayout, cpu::kLayoutAccumLayout);
    return accum.result();
  }
};

using Rv32imConstraintSystem = ConstraintSystem<Rv32imCircuit>;

// The circuit's constraint system (tap table, step program, circuit definition, check hook),
// built once on first use.
const Rv32imConstraintSystem& rv32im_constraint_system();

}  // namespace ornix::circuit::rv32im_v2
