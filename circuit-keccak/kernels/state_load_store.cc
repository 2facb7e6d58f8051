// The rows around a permutation: state 1 loads the input state as 100 pieces of 16 bits;
// state 3 packs the permuted state (low halves two rows back, high halves one back) into
// pieces. Both spread the chaining value into the SHA-256 working-variable windows.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/externs.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

namespace {

// Columns 16..815 with the chaining halves cv (16 values) as bits: d, c, b, a at 144..271,
// h, g, f, e at 400..527, zero elsewhere.
void store_sha_window(Row& r, const Val* cv) {
  static constexpr int kA[8] = {6, 7, 4, 5, 2, 3, 0, 1};  // halves of H3, H2, H1, H0
  comp::run_zero(r, 16, 128);
  for (int g = 0; g < 8; ++g) comp::bits16(r, 144 + 16 * g, cv[kA[g]], nullptr);
  comp::run_zero(r, 272, 128);
  for (int g = 0; g < 8; ++g) comp::bits16(r, 400 + 16 * g, cv[8 + kA[g]], nullptr);
  comp::run_zero(r, 528, 288);
}

}  // namespace

void keccak_exec_state_1(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = r.load(916 + k, 1);
  for (uint32_t k = 0; k < 100; ++k) r.store(816 + k, keccak_extern_state_piece(ctx, Val(k)));
  store_sha_window(r, cv);
  comp::run(r, 916, cv, 16);
}

void keccak_exec_state_3(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = r.load(916 + k, 1);
  Val pieces[100];
  for (size_t lane = 0; lane < 25; ++lane) {
    for (size_t j = 0; j < 4; ++j) {
      const size_t back = j < 2 ? 2 : 1;
      const size_t base = 16 + 32 * lane + 16 * (j % 2);
      Val bits[16];
      for (size_t i = 0; i < 16; i += 2) {
        bits[i + 1] = r.load(base + i + 1, back);
        bits[i] = r.load(base + i, back);
      }
      pieces[4 * lane + j] = comp::pack16(bits);
    }
  }
  store_sha_window(r, cv);
  comp::run_restore(r, 16, 800);
  comp::run(r, 816, pieces, 100);
  comp::run(r, 916, cv, 16);
}

}  // namespace ornix::circuit::keccak::cpu
