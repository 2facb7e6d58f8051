// Poseidon2 rows: the 24-lane state lives in data columns 90 to 113 and passes from each
// Poseidon2 row to the next. LOAD rows add memory values into it (the last one applies the
// external layer and the round-0 constants), each FULL row does two full rounds, the one
// PARTIAL row all 21 partial rounds, and OUTPUT rows copy eight lanes to memory.
#pragma once

#include <array>
#include <cstddef>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"
#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::recursion {

namespace p2 {

inline constexpr size_t kState = 90;
inline constexpr size_t kWidth = 24;
inline constexpr size_t kFullPow4In = 5, kFullMid = 29, kFullPow4Mid = 53;
inline constexpr size_t kPartialLane0 = 5, kPartialLast = 26, kPartialPow4 = 29;
// 2^-32 and 2^32 modulo p: the Montgomery conversions of loaded and output lanes.
inline constexpr Fp kFromMont = Fp(943718400u);
inline constexpr Fp kToMont = Fp(268435454u);

template <class X>
using State = std::array<ValOf<X>, kWidth>;

// The previous row's state, lanes read 10 to 23 then 0 to 9.
template <class X, bool kOrZero>
State<X> previous(X& x) {
  State<X> s;
  for (size_t n = 0; n < kWidth; ++n) {
    const size_t k = (n + 10) % kWidth;
    s[k] = kOrZero ? x.cell_or_zero(kState + k, 1) : x.cell(kState + k, 1);
  }
  return s;
}

// The external layer: M4 = rows (5 7 1 3) (4 6 1 1) (1 3 5 7) (1 1 4 6) on each block of
// four, then each lane plus the sum of its position over the six blocks.
template <class X>
State<X> external(X& x, const State<X>& s) {
  static constexpr uint32_t kM4[4][4] = {{5, 7, 1, 3}, {4, 6, 1, 1}, {1, 3, 5, 7}, {1, 1, 4, 6}};
  State<X> y;
  for (size_t b = 0; b < 6; ++b)
    for (size_t r = 0; r < 4; ++r)
      y[4 * b + r] = sum_of<X>(4, [&](size_t c) { return scaled(x, kM4[r][c], s[4 * b + c]); });
  State<X> out;
  for (size_t j = 0; j < 4; ++j) {
    ValOf<X> t = y[j];
    for (size_t b = 1; b < 6; ++b) t = t + y[4 * b + j];
    for (size_t b = 0; b < 6; ++b) out[4 * b + j] = y[4 * b + j] + t;
  }
  return out;
}

template <class X>
ValOf<X> rc(X& x, size_t round, size_t lane) {
  return x.konst_fp(kPoseidon2RoundConstants[round][lane]);
}

// v^7 of a full-round lane through its fourth power stored at col: pow4 · v² · v, the square
// serving both the fourth power v² · v² and the S-box value.
template <class X>
ValOf<X> sbox_lane(X& x, const ValOf<X>& v, size_t col) {
  const ValOf<X> sq = v * v;
  const ValOf<X> p4 = x.reg(col, sq * sq);
  return p4 * sq * v;
}

}  // namespace p2

template <class X>
void poseidon2_load(X& x) {
  using namespace p2;
  using V = ValOf<X>;
  const V one = x.konst(1);
  const V do_mont = x.code(kP2DoMont);
  const V f = do_mont * x.konst_fp(kFromMont) + (one - do_mont);
  std::array<V, kP2LoadWidth> w;
  for (size_t i = 0; i < kP2LoadWidth; ++i) {
    const size_t col = 5 + 5 * i;
    const V addr = x.code(kP2LoadAddr0 + i);
    const FpExt v = x.wom_read(addr);
    std::array<V, 4> lanes;
    for (size_t l = 0; l < 4; ++l) lanes[l] = x.nondet(col + 1 + l, v[l]);
    x.reg(col, addr);
    w[i] = lanes[0] * f;
  }
  const V prep = x.code(kP2PrepFull);
  const std::array<V, kP2Groups> g{x.code(kP2Group0), x.code(kP2Group0 + 1), x.code(kP2Group0 + 2)};
  const V keep = x.code(kP2KeepState), keep_upper = x.code(kP2KeepUpperState);
  const State<X> prev = previous<X, true>(x);
  const V keep_hi = keep + keep_upper - keep * keep_upper;
  State<X> raw;
  for (size_t k = 0; k < kWidth; ++k) raw[k] = (k < 16 ? keep : keep_hi) * prev[k] + g[k / 8] * w[k % 8];
  const State<X> mixed = external(x, raw);
  for (size_t k = 0; k < kWidth; ++k) x.view_reg(CellView::kPoseidonState, kState + k, prep * (mixed[k] + rc(x, 0, k)) + (one - prep) * raw[k]);
}

template <class X>
void poseidon2_full(X& x) {
  using namespace p2;
  using V = ValOf<X>;
  const std::array<V, 4> sel{x.code(kP2FullSel0), x.code(kP2FullSel0 + 1), x.code(kP2FullSel0 + 2),
                             x.code(kP2FullSel0 + 3)};
  const State<X> in = previous<X, false>(x);
  State<X> boxed;
  for (size_t k = 0; k < kWidth; ++k) boxed[k] = sbox_lane(x, in[k], kFullPow4In + k);
  const State<X> u = external(x, boxed);
  // Each lane of the first round, then its fourth power.
  for (size_t k = 0; k < kWidth; ++k) {
    const V y = x.reg(kFullMid + k, u[k] + (sel[0] * rc(x, 1, k) + sel[1] * rc(x, 3, k) + sel[2] * rc(x, 26, k) +
                                            sel[3] * rc(x, 28, k)));
    boxed[k] = sbox_lane(x, y, kFullPow4Mid + k);
  }
  const State<X> z = external(x, boxed);
  for (size_t k = 0; k < kWidth; ++k) x.view_reg(CellView::kPoseidonState, kState + k, z[k] + (sel[0] * rc(x, 2, k) + sel[2] * rc(x, 27, k)));
}

template <class X>
void poseidon2_partial(X& x) {
  using namespace p2;
  using V = ValOf<X>;
  State<X> s = previous<X, false>(x);
  for (size_t i = 0; i < kPoseidon2PartialRounds; ++i) {
    s[0] = x.reg(kPartialLane0 + i, s[0]);
    const V t = s[0] + rc(x, kPoseidon2FullRoundsHalf + i, 0);
    const V p4 = x.reg(kPartialPow4 + i, t * t * t * t);
    s[0] = p4 * t * t * t;
    V sum = s[0];
    for (size_t k = 1; k < kWidth; ++k) sum = sum + s[k];
    for (size_t k = 0; k < kWidth; ++k) s[k] = sum + x.konst_fp(kPoseidon2InternalDiag[k]) * s[k];
  }
  x.reg(kPartialLast, s[0]);
  const size_t after = kPoseidon2FullRoundsHalf + kPoseidon2PartialRounds;
  for (size_t k = 0; k < kWidth; ++k) x.view_reg(CellView::kPoseidonState, kState + k, s[k] + rc(x, after, k));
}

template <class X>
void poseidon2_output(X& x, const ValOf<X>& write_addr) {
  using namespace p2;
  using V = ValOf<X>;
  const std::array<V, kP2Groups> g{x.code(kP2Group0), x.code(kP2Group0 + 1), x.code(kP2Group0 + 2)};
  const V do_mont = x.code(kP2DoMont);
  const State<X> prev = previous<X, false>(x);
  const V f = do_mont * x.konst_fp(kToMont) + (x.konst(1) - do_mont);
  for (size_t i = 0; i < kP2LoadWidth; ++i) {
    const size_t col = 5 + 5 * i;
    x.reg(col, i == 0 ? write_addr : write_addr + x.konst(static_cast<uint32_t>(i)));
    x.reg(col + 1, (g[0] * prev[i] + g[1] * prev[8 + i] + g[2] * prev[16 + i]) * f);
    for (size_t l = 2; l < 5; ++l) x.zero(col + l);
  }
  for (size_t k = 0; k < kWidth; ++k) x.view_reg(CellView::kPoseidonState, kState + k, prev[k]);
}

// CHECKED_BYTES_EVAL records its evaluation point and three powers of it, then asks for the
// row's bytes, which this system does not provide: in witness mode the row ends there. Its
// constraints go on: the bytes' two-bit digits, the evaluation at the point written at
// writeAddr, and the bytes loaded into the Poseidon2 state.
template <class X>
void checked_bytes_eval(X& x) {
  using namespace p2;
  using V = ValOf<X>;
  const V addr = x.code(kPayload);
  const FpExt v = x.wom_read(addr);
  Ext<X> z;
  for (size_t l = 0; l < 4; ++l) z[l] = x.nondet(6 + l, v[l]);
  x.reg(5, addr);
  const FpExt hz = to_ext({x.hint(z[0]), x.hint(z[1]), x.hint(z[2]), x.hint(z[3])});
  const FpExt hz2 = hz * hz;
  Ext<X> z2;
  for (size_t l = 0; l < 4; ++l) z2[l] = x.nondet(114 + l, hz2[l]);
  auto store = [&](size_t col, const Ext<X>& e) {
    Ext<X> r;
    for (size_t l = 0; l < 4; ++l) r[l] = x.reg(col + l, e[l]);
    return r;
  };
  const Ext<X> z4 = store(118, ext_mul(x, z2, z2));
  const Ext<X> z10 = store(122, ext_mul(x, ext_mul(x, z2, z4), z4));
  x.unimplemented();

  // Digit q of a byte is one of 0, s, 2s, 3s with s = 4^q; the byte is the sum of its digits.
  std::array<V, 16> bytes;
  for (size_t j = 0; j < 16; ++j) {
    for (uint32_t q = 0; q < 4; ++q) {
      const V d = x.cell(20 + 16 * q + j);
      const uint32_t s = 1u << (2 * q);
      x.eqz(d * (d - x.konst(s)) * (d - x.konst(2 * s)) * (d - x.konst(3 * s)));
      bytes[j] = q == 0 ? d : bytes[j] + d;
    }
  }
  x.reg(10, x.code(kWriteAddr));
  // z^k from the stored powers: the factors of each k, as exponents of z (0 ends a list).
  static constexpr uint8_t kFactors[16][3] = {{0},        {1},        {2},        {1, 2},     {4},     {1, 4},
                                              {2, 4},     {1, 2, 4},  {4, 4},     {1, 4, 4},  {10},    {1, 10},
                                              {2, 10},    {1, 2, 10}, {4, 10},    {1, 4, 10}};
  // E = byte0 + byte1 · z + ... + byte15 · z^15: the constant term adds to lane 0 alone.
  Ext<X> e;
  for (size_t k = 1; k < 16; ++k) {
    Ext<X> pw;
    for (size_t i = 0; i < 3 && kFactors[k][i] != 0; ++i) {
      const uint8_t f = kFactors[k][i];
      const Ext<X>& factor = f == 1 ? z : f == 2 ? z2 : f == 4 ? z4 : z10;
      pw = i == 0 ? factor : ext_mul(x, pw, factor);
    }
    for (size_t l = 0; l < 4; ++l) {
      const V t = bytes[k] * pw[l];
      e[l] = k > 1 ? e[l] + t : l == 0 ? bytes[0] + t : t;
    }
  }
  for (size_t l = 0; l < 4; ++l) x.reg(11 + l, e[l]);
  const V keep = x.code(kPayload + 1), keep_upper = x.code(kPayload + 2), prep = x.code(kPayload + 3);
  const V one = x.konst(1);
  const State<X> prev = previous<X, false>(x);
  State<X> input;
  for (size_t k = 0; k < kWidth; ++k)
    input[k] = k < 16 ? bytes[k] + x.konst(256) * keep * prev[k] : keep_upper * prev[k];
  const State<X> mixed = external(x, input);
  for (size_t k = 0; k < kWidth; ++k) x.view_reg(CellView::kPoseidonState, kState + k, prep * (mixed[k] + rc(x, 0, k)) + (one - prep) * input[k]);
}

}  // namespace ornix::recursion
