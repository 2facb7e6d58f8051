// The recursion circuit's constraint system, built once: the tap table, the verifier's step
// program and circuit definition, and the prover's check hook, all from the row kernels.
#pragma once

#include "circuit-recursion/circuit/recursion_circuit.h"
#include "zkp/prove/constraint_system.h"

namespace ornix::recursion {

using RecursionSystem = ConstraintSystem<RecursionCircuit>;

const RecursionSystem& recursion_system();

// What the core verifier needs to check a recursion seal.
inline const CircuitDef& recursion_circuit_def() { return recursion_system().def(); }

}  // namespace ornix::recursion
