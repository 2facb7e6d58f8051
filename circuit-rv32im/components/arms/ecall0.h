// The ECall0 arm (machine-mode environment calls). Its components are not written yet: until they are, the arm stops
// witness generation with "arm not built yet: ECall0" and emits the constant -1 as a term.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ArmOutput<X> exec_ECall0(X& x, const ValOf<X>& /*cycle*/, const InstInputStruct<ValOf<X>>& /*ii*/, Layout /*l*/) {
  return arm_not_built(x, "ECall0");
}

}  // namespace ornix::circuit::rv32im_v2::components
