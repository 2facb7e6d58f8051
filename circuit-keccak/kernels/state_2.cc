// State 2: one half of every lane of the input state as 800 bits (column 13 selects the
// half), from the pieces of the previous row; pieces and chaining value are carried.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

void keccak_exec_state_2(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  Val w[100];
  for (size_t n = 0; n < 100; ++n) w[n] = r.load(816 + n, 1);
  const Val s = r.load(13, 0);
  for (size_t j = 0; j < 50; ++j) {
    const size_t k = j / 2, h = j % 2;
    const Val u = (Val::one() - s) * w[4 * k + h] + s * w[4 * k + h + 2];
    comp::bits16(r, 16 + 16 * j, u, nullptr);
  }
  comp::run_restore(r, 16, 800);
  comp::run(r, 816, w, 100);
  comp::run_carried(r, 916, 16);
}

}  // namespace ornix::circuit::keccak::cpu
