// The Poseidon1 arm (Poseidon2 rounds). Its components are not written yet: until they are, the arm stops
// witness generation with "arm not built yet: Poseidon1" and emits the constant -1 as a term.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ArmOutput<X> exec_Poseidon1(X& x, const ValOf<X>& /*cycle*/, const InstInputStruct<ValOf<X>>& /*ii*/, Layout /*l*/) {
  return arm_not_built(x, "Poseidon1");
}

}  // namespace ornix::circuit::rv32im_v2::components
