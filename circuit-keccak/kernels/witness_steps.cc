// The witness entries of the steps: each runs the step's code in witness mode on the
// cycle's row.
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"
#include "circuit-keccak/kernels/top.h"

namespace ornix::circuit::keccak::cpu {

// Each entry wraps the cycle's buffers in a Row and runs the shared step template in witness mode.
// Top gets the global accessor too, because the state-0 step it dispatches writes the claim digest
// to global cells 0 to 15 through the same Row.
void keccak_exec_top(ExecContext& ctx, BufferObj& data, BufferObj& global) {
  Row r(ctx, data, &global);
  step::top(r);
}

void keccak_init_control_state(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  step::init_control_state(r);
}

void keccak_next_control_state(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  step::next_control_state(r);
}

// The suffix k is also the switch argument, so entry k runs case k of step::transition, and entry
// 11 runs its default arm.
#define ORNIX_KECCAK_TRANSITION(k)                                               \
  void keccak_transition_from_state_##k(ExecContext& ctx, BufferObj& data) { \
    Row r(ctx, data);                                                            \
    step::transition(r, k);                                                      \
  }
ORNIX_KECCAK_TRANSITION(0)
ORNIX_KECCAK_TRANSITION(1)
ORNIX_KECCAK_TRANSITION(2)
ORNIX_KECCAK_TRANSITION(3)
ORNIX_KECCAK_TRANSITION(4)
ORNIX_KECCAK_TRANSITION(5)
ORNIX_KECCAK_TRANSITION(6)
ORNIX_KECCAK_TRANSITION(7)
ORNIX_KECCAK_TRANSITION(8)
ORNIX_KECCAK_TRANSITION(9)
ORNIX_KECCAK_TRANSITION(10)
ORNIX_KECCAK_TRANSITION(11)
#undef ORNIX_KECCAK_TRANSITION

void keccak_exec_state_0(ExecContext& ctx, BufferObj& data, BufferObj& global) {
  Row r(ctx, data, &global);
  step::state_0(r);
}

// State 0 is left out of this macro because its entry needs the global accessor.
#define ORNIX_KECCAK_STATE(k)                                               \
  void keccak_exec_state_##k(ExecContext& ctx, BufferObj& data) { \
    Row r(ctx, data);                                                       \
    step::state_##k(r);                                                     \
  }
ORNIX_KECCAK_STATE(1)
ORNIX_KECCAK_STATE(2)
ORNIX_KECCAK_STATE(3)
ORNIX_KECCAK_STATE(4)
ORNIX_KECCAK_STATE(5)
ORNIX_KECCAK_STATE(6)
ORNIX_KECCAK_STATE(7)
ORNIX_KECCAK_STATE(8)
ORNIX_KECCAK_STATE(9)
ORNIX_KECCAK_STATE(10)
ORNIX_KECCAK_STATE(11)
#undef ORNIX_KECCAK_STATE

void keccak_exec_state_9_part(int n, ExecContext& ctx, BufferObj& data) {
  // Here n chooses the message-word arm. Odd parts read a word from the block input, and even
  // parts compute one by the message schedule.
  Row r(ctx, data);
  step::state_9_part(r, n);
}

}  // namespace ornix::circuit::keccak::cpu
