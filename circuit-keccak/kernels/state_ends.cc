// The rows at the ends of a batch: the first cycle (state 11) sets the SHA-256 initial
// value; the done rows (state 0) carry the final chaining value and publish it as the
// claim digest in global cells 0 to 15.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak::cpu {

void keccak_exec_state_0(ExecContext& ctx, BufferObj& data, BufferObj& global) {
  Row r(ctx, data);
  Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = r.load(916 + k, 1);
  for (size_t k = 0; k < 16; ++k) global.store(ctx, k, cv[k]);
  comp::run_zero(r, 16, 900);
  comp::run(r, 916, cv, 16);
}

void keccak_exec_state_11(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  Val iv[16];
  for (size_t w = 0; w < 8; ++w) {
    iv[2 * w] = Val(kSha256Init[w] & 0xFFFF);
    iv[2 * w + 1] = Val(kSha256Init[w] >> 16);
  }
  comp::run_zero(r, 16, 900);
  comp::run(r, 916, iv, 16);
}

}  // namespace ornix::circuit::keccak::cpu
