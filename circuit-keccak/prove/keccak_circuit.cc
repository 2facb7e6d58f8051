/*
 * Builds the Keccak constraint system on first use and returns that one instance on every call.
 */
#include "circuit-keccak/prove/keccak_circuit.h"

namespace ornix::circuit::keccak {

const KeccakConstraintSystem& keccak_constraint_system() {
  static const KeccakConstraintSystem system{KeccakCircuit{}};
  return system;
}

}  // namespace ornix::circuit::keccak
