// The callbacks through which the generated steps reach the preflight.
#pragma once

#include "circuit-keccak/kernels/buffers.h"

namespace ornix::circuit::keccak::cpu {

// The cycle (its low 32 bits) as a field value.
Val keccak_extern_cycle(ExecContext& ctx);
// 16-bit piece k (0..99) of the cycle's input state: lane k / 4, bits 16 (k mod 4) upward.
Val keccak_extern_state_piece(ExecContext& ctx, Val k);
// One while another state of the batch follows: the cycle's state index differs from the
// state count. (The same extern is also known by a name of inverted sense, "is last"; there
// is one function, with this meaning, which is what every use relies on.)
Val keccak_extern_more_states(ExecContext& ctx);

}  // namespace ornix::circuit::keccak::cpu
