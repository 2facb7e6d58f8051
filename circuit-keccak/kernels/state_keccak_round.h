// The five rows of one Keccak-f[1600] round. The state entering the round lies in two rows,
// low lane halves (bits 0..31) then high halves (bits 32..63); in round 0 these are the two
// state-2 rows, later the state-7 and state-8 rows of the round before.
//   4: theta parities C[x][z] at 16 + 64x + z, from the state two and one rows back;
//   5, 6: theta, rho and pi, low and high halves of B (state three/four rows back, parities
//         from the state-4 row);
//   7, 8: chi and iota on the low and high halves of B (from the state-5/6 row two back),
//         with the round's one-hot at 939..962.
// Every row carries the pieces and the chaining value (816..931) from the row before.
#pragma once

#include <span>

#include "circuit-keccak/kernels/components.h"
#include "circuit-keccak/kernels/keccak_tables.h"

namespace ornix::circuit::keccak::cpu::step {

constexpr size_t lane_col(int lane, int bit) { return 16 + 32 * size_t(lane) + size_t(bit); }

// Theta parities: each parity cell a bit, and the cubic x (x - 2) (x - 4) of the sum of its
// five state bits less the cell, zero exactly when that difference is 0, 2 or 4.
template <class C>
void state_4(C& c) {
  static constexpr int kLaneOrder[5] = {2, 1, 0, 4, 3};
  for (int x = 0; x < 5; ++x)
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 32; ++k) {
        typename C::Val sum = c.load(lane_col(x + 5 * kLaneOrder[0], k), size_t(2 - h));
        for (int y : std::span(kLaneOrder).subspan(1)) sum = sum + c.load(lane_col(x + 5 * y, k), size_t(2 - h));
        const auto p = comp::bit(c, 16 + 64 * size_t(x) + 32 * size_t(h) + size_t(k),
                                 Fp(c.hint(sum).as_u32() & 1));
        const auto d = sum - p;
        c.eqz(d * (d - c.konst(2)) * (d - c.konst(4)));
      }
  comp::run_keep(c, 16, 320);
  comp::run_zero(c, 336, 480);
  comp::run_carried(c, 816, 116);
}

// Theta, rho and pi for output bits [32h, 32h + 32) of every lane. The parity row is
// `parity_back` rows back; the state's low halves lie one row further back than its high.
template <class C>
void rho_pi_half(C& c, int h, size_t parity_back) {
  using V = typename C::Val;
  const size_t high_back = parity_back + 1, low_back = parity_back + 2;
  V par[320];
  for (size_t i = 0; i < 320; ++i) par[i] = c.load(16 + i, parity_back);
  // Each column of 16..815 holds the one bit that some output needs, from one of the two
  // rows: all low-half reads in column order, then all high-half reads.
  V a[800];
  for (int pass = 0; pass < 2; ++pass)
    for (int lane = 0; lane < 25; ++lane)
      for (int j = 0; j < 32; ++j) {
        const bool low = (j + kRho[lane]) % 64 / 32 == h;
        if (low == (pass == 0)) a[32 * lane + j] = c.load(lane_col(lane, j), low ? low_back : high_back);
      }
  auto C_ = [&](int x, int z) -> const V& { return par[64 * ((x + 5) % 5) + ((z + 64) % 64)]; };
  for (int out = 0; out < 25; ++out) {
    const int src = pi_source(out), rho = kRho[src], x = src % 5;
    for (int i = 0; i < 32; ++i) {
      const int z = ((32 * h + i - rho) % 64 + 64) % 64;
      const V d = comp::xor2(c, C_(x - 1, z), C_(x + 1, z - 1));
      c.store(lane_col(out, i), comp::xor2(c, a[lane_col(src, z % 32) - 16], d));
    }
  }
  comp::run_carried(c, 816, 116);
}

// Chi on one half of B (two rows back) and iota with the round constant bits of that half.
template <class C>
void chi_iota_half(C& c, int h) {
  using V = typename C::Val;
  V b[800];
  for (size_t i = 0; i < 800; ++i) b[i] = c.load(16 + i, 2);
  V hot[24];
  comp::one_hot(c, 939, 24, c.load(15, 0), hot);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      for (int z = 0; z < 32; ++z) {
        auto at = [&](int xx) -> const V& { return b[32 * ((xx % 5) + 5 * y) + z]; };
        V out = comp::chi(c, at(x), at(x + 1), at(x + 2));
        if (x == 0 && y == 0) {
          bool used = false;
          V rc = c.konst(0);
          for (int i = 0; i < 24; ++i)
            if ((kRoundConstants[i] >> (32 * h + z)) & 1) {
              rc = used ? rc + hot[i] : hot[i];
              used = true;
            }
          if (used) out = comp::xor2(c, out, rc);
        }
        c.store(lane_col(x + 5 * y, z), out);
      }
  comp::run_carried(c, 816, 116);
}

template <class C>
void state_5(C& c) {
  rho_pi_half(c, 0, 1);
}
template <class C>
void state_6(C& c) {
  rho_pi_half(c, 1, 2);
}
template <class C>
void state_7(C& c) {
  chi_iota_half(c, 0);
}
template <class C>
void state_8(C& c) {
  chi_iota_half(c, 1);
}

}  // namespace ornix::circuit::keccak::cpu::step
