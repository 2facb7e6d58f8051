// What the accelerator arms (Poseidon0, Poseidon1, Sha0, BigInt0) share: their result (the pc
// kept, the state and mode of the record the cycle wrote) and their invalid minors, which
// always fail. In constraint mode an invalid minor's body goes on as the circuit's does: the
// record written with its fixed values, then the zero fill of the shared slots.
#pragma once

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/bigint_state.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ArmOutput<X> poseidon_arm_output(X& x, const InstInputStruct<ValOf<X>>& ii, const PoseidonStateStruct<ValOf<X>>& s) {
  return arm_output(x, ii.pc, s.nextState, s.mode);
}

// The record of an invalid Poseidon2 minor: all zero.
template <class X>
void invalid_poseidon_minor(X& x, Layout record) {
  exec_PoseidonInvalid(x);
  exec_PoseidonState(x, accel_detail::zero_state(x), record);
}

// The record of an invalid SHA-256 minor: the seven scalars 0 and the bits 0 (a choice: the
// circuit description leaves these values open; 0 follows the Poseidon2 invalid record).
template <class X>
void invalid_sha_minor(X& x, Layout record) {
  exec_ShaInvalid(x);
  ShaStateStruct<ValOf<X>> s;
  const ValOf<X> zero = x.konst(0);
  for (ValOf<X>* f : accel_detail::sha_scalars<ValOf<X>>(s)) *f = zero;
  s.wordBits0.fill(zero);
  s.wordBits1.fill(zero);
  s.wordBits2.fill(zero);
  exec_ShaState(x, s, record);
}

// The record of an invalid big-integer minor: all zero but the next state, 48.
template <class X>
void invalid_bigint_minor(X& x, Layout record) {
  exec_BigIntInvalid(x);
  BigIntStateStruct<ValOf<X>> s;
  s.fill(x.konst(0));
  s[21] = x.konst(48);
  exec_BigIntState(x, s, record);
}

}  // namespace ornix::circuit::rv32im_v2::components
