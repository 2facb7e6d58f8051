// The Top step of a cycle: the cycle columns, the control state and its one-hot, and the
// step of that state.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/externs.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

using comp::from_bool;
using comp::nonzero;

// Fills the cycle cells, settles the control state, marks it one-hot in columns 0 to 11 and runs
// that state's step. Column 933 is 1 only on cycle 0, and column 934 takes the inverse of the
// cycle as the companion of that zero test.
void keccak_exec_top(ExecContext& ctx, BufferObj& data, BufferObj& global) {
  Row r(ctx, data);
  const Val c = r.put(932, keccak_extern_cycle(ctx));
  const Val first = r.put(933, from_bool(c.raw() == 0));
  r.store(934, c.inv());
  // The flag is 0 or 1, so exactly one of these two calls runs: the first cycle enters state 11
  // and every later cycle follows the previous row's state.
  if (nonzero(first)) keccak_init_control_state(ctx, data);
  if (nonzero(Val::one() - first)) keccak_next_control_state(ctx, data);

  // A word that is no field element (the unset marker of a lax buffer) equals no state.
  const Val s = r.load(12, 0);
  Val hot[12];
  // For example, state 3 puts 1 in column 3 and 0 in the other eleven. A word equal to no state
  // leaves all twelve at 0, and then no step runs.
  for (uint32_t k = 0; k < 12; ++k) hot[k] = r.put(k, from_bool(s.raw() == Val(k).raw()));
  for (uint32_t k = 0; k < 12; ++k) r.store(k, hot[k]);

  using Step = void (*)(ExecContext&, BufferObj&);
  // Slot 0 is null because the state-0 step also takes the global accessor, so it is called on its
  // own.
  static constexpr Step kSteps[12] = {
      nullptr,             keccak_exec_state_1, keccak_exec_state_2, keccak_exec_state_3,
      keccak_exec_state_4, keccak_exec_state_5, keccak_exec_state_6, keccak_exec_state_7,
      keccak_exec_state_8, keccak_exec_state_9, keccak_exec_state_10, keccak_exec_state_11};
  if (nonzero(hot[0])) keccak_exec_state_0(ctx, data, global);
  for (int k = 1; k < 12; ++k)
    if (nonzero(hot[k])) kSteps[k](ctx, data);
}

// The first cycle enters state 11 with columns 13 to 15 at zero.
void keccak_init_control_state(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  comp::state_check(r, 11, Val(), Val(), Val());
}

void keccak_next_control_state(ExecContext& ctx, BufferObj& data) {
  using Step = void (*)(ExecContext&, BufferObj&);
  static constexpr Step kTransitions[12] = {
      keccak_transition_from_state_0, keccak_transition_from_state_1,  keccak_transition_from_state_2,
      keccak_transition_from_state_3, keccak_transition_from_state_4,  keccak_transition_from_state_5,
      keccak_transition_from_state_6, keccak_transition_from_state_7,  keccak_transition_from_state_8,
      keccak_transition_from_state_9, keccak_transition_from_state_10, keccak_transition_from_state_11};
  Row r(ctx, data);
  // Column k of the previous row is that row's one-hot, so only the transition out of its state
  // runs.
  for (int k = 0; k < 12; ++k)
    if (nonzero(r.load(k, 1))) kTransitions[k](ctx, data);
}

}  // namespace ornix::circuit::keccak::cpu
