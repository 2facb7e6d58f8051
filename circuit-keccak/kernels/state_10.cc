// State 10: the end of a SHA-256 block. The chaining value (previous row, 916..931) gains
// the block's working variables a..h (previous row's a and e windows); the sums, with three
// carry bits per half at 939..986, replace the working words as bits and the chaining value
// as halves.
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/sha_bits.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

void keccak_exec_state_10(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  // Bit columns of a, b, c, d, e, f, g, h: the last four rounds' words of each window.
  static constexpr size_t kBase[8] = {240, 208, 176, 144, 496, 464, 432, 400};
  sha::Word prev[8], sum[8];
  for (int g = 0; g < 8; ++g) prev[g] = sha::load_word(r, kBase[g], 1);
  for (int g = 0; g < 8; ++g) {
    const Val lo = sha::lo(prev[g]) + r.load(916 + 2 * g, 1);
    const Val hi = sha::hi(prev[g]) + r.load(917 + 2 * g, 1);
    comp::add32_carry3(r, 939 + 6 * g, kBase[g], lo, hi, sum[g].b);
  }
  comp::run_zero(r, 16, 128);
  for (int g = 3; g >= 0; --g) comp::run(r, kBase[g], sum[g].b, 32);
  comp::run_zero(r, 272, 128);
  for (int g = 7; g >= 4; --g) comp::run(r, kBase[g], sum[g].b, 32);
  comp::run_zero(r, 528, 288);
  comp::run_carried(r, 816, 100);
  for (int g = 0; g < 8; ++g) {
    r.store(916 + 2 * g, sha::lo(sum[g]));
    r.store(917 + 2 * g, sha::hi(sum[g]));
  }
}

}  // namespace ornix::circuit::keccak::cpu
