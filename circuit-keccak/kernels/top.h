// The Top step of a cycle: the cycle columns, the control state and its one-hot, and the
// step of that state. Written once over a mode: the witness fills the row, the constraint
// mode makes the root block of the polynomial (the cycle checks, the first-cycle and
// transition blocks, the one-hot checks, then one group per control state).
#pragma once

#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/state_10.h"
#include "circuit-keccak/kernels/state_2.h"
#include "circuit-keccak/kernels/state_9.h"
#include "circuit-keccak/kernels/state_ends.h"
#include "circuit-keccak/kernels/state_keccak_round.h"
#include "circuit-keccak/kernels/state_load_store.h"
#include "circuit-keccak/kernels/transitions.h"

namespace ornix::circuit::keccak::cpu::step {

// Global cell 16: the number of cycles of the trace.
inline constexpr size_t kCyclesGlobal = 16;

template <class C>
void init_control_state(C& c) {
  comp::state_check(c, 11, 0, 0, 0);
}

template <class C>
void next_control_state(C& c) {
  for (int k = 0; k < 12; ++k) c.block(c.load(size_t(k), 1), [&] { transition(c, k); });
}

// The step of control state k.
template <class C>
void state_step(C& c, int k) {
  switch (k) {
    case 0: state_0(c); break;
    case 1: state_1(c); break;
    case 2: state_2(c); break;
    case 3: state_3(c); break;
    case 4: state_4(c); break;
    case 5: state_5(c); break;
    case 6: state_6(c); break;
    case 7: state_7(c); break;
    case 8: state_8(c); break;
    case 9: state_9(c); break;
    case 10: state_10(c); break;
    default: state_11(c); break;
  }
}

template <class C>
void top(C& c) {
  const auto one = c.konst(1);
  const auto cycle = c.nondet(932, c.extern_cycle());
  const auto first = comp::zero_test(c, 933, 934, cycle);
  if constexpr (!C::kWitness) {
    // The cycle counts up from 0, and the wrapped last row holds the cycle count (the
    // witness has these from the preflight and the cycle extern).
    c.block(first, [&] { c.eqz(c.load(932, 1) + one - c.global(kCyclesGlobal)); });
    c.block(one - first, [&] { c.eqz(cycle - c.load(932, 1) - one); });
  }
  c.block(first, [&] {
    if constexpr (!C::kWitness) c.eqz(c.load(12, 1));  // the wrapped last row is a done row
    init_control_state(c);
  });
  c.block(one - first, [&] { next_control_state(c); });

  typename C::Val hot[12];
  comp::one_hot(c, 0, 12, c.load(12, 0), hot);
  comp::run_keep(c, 0, 12);
  for (int k = 0; k < 12; ++k) c.group(hot[k], [&] { state_step(c, k); });
}

}  // namespace ornix::circuit::keccak::cpu::step
