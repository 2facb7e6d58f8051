// The Keccak witness steps: the Top step of a cycle, the choice of the next control state
// and its transitions, and the step of every control state. All take the cycle's context
// and the data accessor; the state-0 step also the global accessor.
#pragma once

#include "circuit-keccak/kernels/buffers.h"

namespace ornix::circuit::keccak::cpu {

void keccak_exec_top(ExecContext& ctx, BufferObj& data, BufferObj& global);

void keccak_init_control_state(ExecContext& ctx, BufferObj& data);
void keccak_next_control_state(ExecContext& ctx, BufferObj& data);

void keccak_transition_from_state_0(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_1(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_2(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_3(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_4(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_5(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_6(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_7(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_8(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_9(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_10(ExecContext& ctx, BufferObj& data);
void keccak_transition_from_state_11(ExecContext& ctx, BufferObj& data);

void keccak_exec_state_0(ExecContext& ctx, BufferObj& data, BufferObj& global);
void keccak_exec_state_1(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_2(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_3(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_4(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_5(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_6(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_7(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_8(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_9(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_10(ExecContext& ctx, BufferObj& data);
void keccak_exec_state_11(ExecContext& ctx, BufferObj& data);

// The message-word arms of the state-9 step: odd parts take round (n - 1) / 2's word from
// the block input, even parts compute round (n - 2) / 2's word by the message schedule.
void keccak_exec_state_9_part(int n, ExecContext& ctx, BufferObj& data);

}  // namespace ornix::circuit::keccak::cpu
