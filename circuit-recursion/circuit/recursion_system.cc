/*
 * Builds the recursion constraint system once, on first call, and returns that shared instance.
 */
#include "circuit-recursion/circuit/recursion_system.h"

namespace ornix::recursion {

const RecursionSystem& recursion_system() {
  static const RecursionSystem system{RecursionCircuit{}};
  return system;
}

}  // namespace ornix::recursion
