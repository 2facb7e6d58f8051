// The five rows of one Keccak-f[1600] round. The state entering the round lies in two rows,
// low lane halves (bits 0..31) then high halves (bits 32..63); in round 0 these are the two
// state-2 rows, later the state-7 and state-8 rows of the round before.
//   4: theta parities C[x][z] at 16 + 64x + z, from the state two and one rows back;
//   5, 6: theta, rho and pi, low and high halves of B (state three/four rows back, parities
//         from the state-4 row);
//   7, 8: chi and iota on the low and high halves of B (from the state-5/6 row two back),
//         with the round's one-hot at 939..962.
// Every row carries the pieces and the chaining value (816..931) from the row before.
#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/keccak_tables.h"
#include "circuit-keccak/kernels/row.h"
#include "circuit-keccak/kernels/steps.h"

namespace ornix::circuit::keccak::cpu {

using comp::xor2;

namespace {

constexpr size_t lane_col(int lane, int bit) { return 16 + 32 * size_t(lane) + size_t(bit); }

// Theta, rho and pi for output bits [32h, 32h + 32) of every lane. The parity row is
// `parity_back` rows back; the state's low halves lie one row further back than its high.
void rho_pi_half(Row& r, int h, size_t parity_back) {
  const size_t high_back = parity_back + 1, low_back = parity_back + 2;
  Val c[320];
  for (size_t i = 0; i < 320; ++i) c[i] = r.load(16 + i, parity_back);
  // Each column of 16..815 holds the one bit that some output needs, from one of the rows.
  // Each column of 16..815 holds the one bit that some output needs, from one of the two
  // rows: all low-half reads in column order, then all high-half reads.
  Val a[800];
  for (int pass = 0; pass < 2; ++pass)
    for (int lane = 0; lane < 25; ++lane)
      for (int j = 0; j < 32; ++j) {
        const bool low = (j + kRho[lane]) % 64 / 32 == h;
        if (low == (pass == 0)) a[32 * lane + j] = r.load(lane_col(lane, j), low ? low_back : high_back);
      }
  auto C = [&](int x, int z) { return c[64 * ((x + 5) % 5) + ((z + 64) % 64)]; };
  for (int out = 0; out < 25; ++out) {
    const int src = pi_source(out), rho = kRho[src], x = src % 5;
    for (int i = 0; i < 32; ++i) {
      const int z = ((32 * h + i - rho) % 64 + 64) % 64;
      const Val d = xor2(C(x - 1, z), C(x + 1, z - 1));
      r.store(lane_col(out, i), xor2(a[lane_col(src, z % 32) - 16], d));
    }
  }
  comp::run_carried(r, 816, 116);
}

// Chi on one half of B (two rows back) and iota with the round constant bits of that half.
void chi_iota_half(Row& r, int h) {
  Val b[800];
  for (size_t i = 0; i < 800; ++i) b[i] = r.load(16 + i, 2);
  const Val round = r.load(15, 0);
  Val hot[24];
  comp::one_hot(r, 939, 24, round, hot);
  Val out[800];
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      for (int z = 0; z < 32; ++z) {
        auto at = [&](int xx) { return b[32 * ((xx % 5) + 5 * y) + z]; };
        out[32 * (x + 5 * y) + z] = comp::chi(at(x), at(x + 1), at(x + 2));
      }
  for (int z = 0; z < 32; ++z) {
    Val rc;
    bool used = false;
    for (int i = 0; i < 24; ++i)
      if ((kRoundConstants[i] >> (32 * h + z)) & 1) {
        rc += hot[i];
        used = true;
      }
    if (used) out[z] = xor2(out[z], rc);
  }
  comp::run(r, 16, out, 800);
  comp::run_carried(r, 816, 116);
}

}  // namespace

void keccak_exec_state_4(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  static constexpr int kLaneOrder[5] = {2, 1, 0, 4, 3};
  for (int x = 0; x < 5; ++x)
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 32; ++k) {
        Val sum;
        for (int y : kLaneOrder) sum += r.load(lane_col(x + 5 * y, k), 2 - h);
        r.store(16 + 64 * x + 32 * h + k, comp::parity_bit(sum));
      }
  comp::run_restore(r, 16, 320);
  comp::run_zero(r, 336, 480);
  comp::run_carried(r, 816, 116);
}

void keccak_exec_state_5(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  rho_pi_half(r, 0, 1);
}

void keccak_exec_state_6(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  rho_pi_half(r, 1, 2);
}

void keccak_exec_state_7(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  chi_iota_half(r, 0);
}

void keccak_exec_state_8(ExecContext& ctx, BufferObj& data) {
  Row r(ctx, data);
  chi_iota_half(r, 1);
}

}  // namespace ornix::circuit::keccak::cpu
