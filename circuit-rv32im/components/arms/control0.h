// The Control0 arm (being written).
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ArmOutput<X> exec_Control0(X& x, const ValOf<X>& /*cycle*/, const InstInputStruct<ValOf<X>>& /*ii*/, Layout /*l*/) {
  return arm_not_built(x, "Control0");
}

}  // namespace ornix::circuit::rv32im_v2::components
