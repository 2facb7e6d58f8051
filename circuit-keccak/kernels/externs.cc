/*
 * Answers the steps' extern queries for one cycle from the preflight trace.
 */
#include "circuit-keccak/kernels/externs.h"

namespace ornix::circuit::keccak::cpu {

Val keccak_extern_cycle(ExecContext& ctx) { return Val(static_cast<uint32_t>(ctx.cycle)); }

Val keccak_extern_state_piece(ExecContext& ctx, Val k) {
  const uint32_t piece = k.as_u32();
  const KeccakPreflightTrace& p = *ctx.preflight;
  // The state's 25 lanes hold four pieces each: piece 6 is lane 1, bits 32..47.
  const uint64_t lane = p.states[25 * size_t(p.state_index[ctx.cycle]) + piece / 4];
  return Val(static_cast<uint32_t>((lane >> (16 * (piece % 4))) & 0xFFFF));
}

Val keccak_extern_more_states(ExecContext& ctx) {
  const KeccakPreflightTrace& p = *ctx.preflight;
  return p.state_index[ctx.cycle] != p.state_count ? Val::one() : Val();
}

}  // namespace ornix::circuit::keccak::cpu
