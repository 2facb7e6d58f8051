/*
 * Returns one constraint system for the circuit, built on the first call as a function-local
 * static and shared afterwards.
 */
#include "circuit-rv32im/constraints/rv32im_circuit.h"

namespace ornix::circuit::rv32im_v2 {

const Rv32imConstraintSystem& rv32im_constraint_system() {
  static const Rv32imConstraintSystem system{Rv32imCircuit{}};
  return system;
}

}  // namespace ornix::circuit::rv32im_v2
