// The Keccak circuit as the one-source constraint machinery sees it: its tag, globals, mix and
// group widths, and its constraint polynomial, which is the circuit's step code (Top and the
// steps of every control state) run in constraint mode.
#pragma once

#include <array>
#include <cstddef>

#include "circuit-keccak/kernels/buffers.h"
#include "circuit-keccak/kernels/constraint_mode.h"
#include "circuit-keccak/kernels/top.h"
#include "zkp/prove/constraint_system.h"
#include "zkp/verify/protocol_info.h"

namespace ornix::circuit::keccak {

struct KeccakCircuit {
  // Rows per tile of the templated tile evaluation (eval_tile; the prover's check runs the
  // compiled check program): the step code holds arrays of some hundreds of values, so tiles
  // stay narrow.
  static constexpr size_t kCheckTile = 8;
  static constexpr size_t kMixSize = 4;

  ProtocolInfo tag() const { return ProtocolInfo("KECCAK:v1_______"); }
  size_t output_count() const { return cpu::GLOBAL_COLUMNS; }
  size_t mix_size() const { return kMixSize; }
  std::array<size_t, 3> group_widths() const { return {1, 1, cpu::DATA_COLUMNS}; }

  template <typename C>
  typename C::Mix constraints(C& c) const {
    cpu::ConstraintMode<C> mode(c);
    cpu::step::top(mode);
    return mode.result();
  }
};

using KeccakConstraintSystem = ConstraintSystem<KeccakCircuit>;

// The circuit's constraint system (tap table, step program, check hook), built once.
const KeccakConstraintSystem& keccak_constraint_system();

}  // namespace ornix::circuit::keccak
