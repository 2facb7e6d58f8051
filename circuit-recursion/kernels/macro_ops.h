// The macro operations that move or combine memory values: WOM_FINI, the bitwise
// operations BIT_AND_ELEM and BIT_OP_SHORTS, and SET_GLOBAL, which publishes a quarter of
// the program's 32 outputs.
#pragma once

#include <cstddef>

#include "circuit-recursion/kernels/bit_packs.h"
#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

namespace macro {

// Macro rows keep their own write-once-memory entries from data column 11 on.
inline constexpr size_t kEntryA = 11;
inline constexpr size_t kEntryB = 16;
inline constexpr size_t kEntryOut = 21;
inline constexpr size_t kBits = 36;
inline constexpr size_t kQuarterOneHot = 11;
inline constexpr size_t kGlobalEntries = 15;

}  // namespace macro

// WOM_FINI records the entry {writeAddr, 0}: the end of the program's memory.
template <class X>
void macro_wom_fini(X& x, const ValOf<X>& write_addr) {
  x.reg(macro::kEntryA, write_addr);
  for (size_t i = 1; i < 5; ++i) x.zero(macro::kEntryA + i);
}

// BIT_AND_ELEM: the AND of the 31-bit canonical values of element 0 of both operands, from
// interleaved bit cells (A's bit k at 36 + 2k, B's at 37 + 2k).
template <class X>
void macro_bit_and_elem(X& x, const ValOf<X>& write_addr) {
  using V = ValOf<X>;
  using namespace macro;
  const Ext<X> a = read_entry(x, kEntryA, x.code(kMacroOperandA));
  const Ext<X> b = read_entry(x, kEntryB, x.code(kMacroOperandB));
  const Fp ha = x.hint(a[0]), hb = x.hint(b[0]);
  std::array<V, 31> ba, bb;
  for (size_t k = 0; k < 31; ++k) {
    ba[k] = x.nondet(kBits + 2 * k, bit_of(ha, k));
    bb[k] = x.nondet(kBits + 2 * k + 1, bit_of(hb, k));
  }
  const V ra = pack_bits(x, 31, [&](size_t k) { return ba[k]; });
  const V rb = pack_bits(x, 31, [&](size_t k) { return bb[k]; });
  const V r = pack_and(x, 31, [&](size_t k) { return ba[k]; }, [&](size_t k) { return bb[k]; });
  x.eqz(ra - a[0]);
  x.eqz(rb - b[0]);
  x.reg(kEntryOut, write_addr);
  x.reg(kEntryOut + 1, r);
  for (size_t i = 2; i < 5; ++i) x.zero(kEntryOut + i);
}

// BIT_OP_SHORTS: AND (type nonzero) or XOR (1 - type nonzero) of the 16-bit halves in
// elements 0 and 1; bits of A[0], A[1], B[0], B[1] in blocks of 16 from column 36.
template <class X>
void macro_bit_op_shorts(X& x, const ValOf<X>& write_addr) {
  using V = ValOf<X>;
  using namespace macro;
  const Ext<X> a = read_entry(x, kEntryA, x.code(kMacroOperandA));
  const Ext<X> b = read_entry(x, kEntryB, x.code(kMacroOperandB));
  const V type = x.code(kMacroOperandType);
  const std::array<V, 4> halves{a[0], a[1], b[0], b[1]};
  std::array<std::array<V, 16>, 4> bits;
  for (size_t h : {0, 2, 1, 3})
    for (size_t k = 0; k < 16; ++k) bits[h][k] = x.nondet(kBits + 16 * h + k, bit_of(x.hint(halves[h]), k));
  // Packs in the order A low, B low, A high, B high.
  for (size_t h : {0, 2, 1, 3}) x.eqz(pack_bits(x, 16, [&](size_t k) { return bits[h][k]; }) - halves[h]);
  const V and_lo = pack_and(x, 16, [&](size_t k) { return bits[0][k]; }, [&](size_t k) { return bits[2][k]; });
  const V and_hi = pack_and(x, 16, [&](size_t k) { return bits[1][k]; }, [&](size_t k) { return bits[3][k]; });
  const V one = x.konst(1), two = x.konst(2);
  x.block(type, [&] {
    x.reg(kEntryOut, write_addr);
    x.reg(kEntryOut + 1, and_hi * x.konst(1u << 16) + and_lo);
    for (size_t i = 2; i < 5; ++i) x.zero(kEntryOut + i);
  });
  x.block(one - type, [&] {
    x.reg(kEntryOut, write_addr);
    x.reg(kEntryOut + 1, a[0] + b[0] - two * and_lo);
    x.reg(kEntryOut + 2, a[1] + b[1] - two * and_hi);
    for (size_t i = 3; i < 5; ++i) x.zero(kEntryOut + i);
  });
}

// SET_GLOBAL of quarter q: lanes 0 and 1 of the values at A .. A + 3 become outputs
// 8q .. 8q + 7.
template <class X>
void macro_set_global(X& x) {
  using V = ValOf<X>;
  using namespace macro;
  const V base = x.code(kMacroOperandA);
  const V q = x.code(kMacroOperandB);
  const Fp hq = x.hint(q);
  std::array<V, kGlobalQuarters> onehot;
  for (uint32_t k = 0; k < kGlobalQuarters; ++k)
    onehot[k] = x.nondet(kQuarterOneHot + k, hq == Fp(k) ? Fp::one() : Fp::zero());
  x.eqz(onehot[1] + x.konst(2) * onehot[2] + x.konst(3) * onehot[3] - q);
  for (size_t k = 0; k < kGlobalQuarters; ++k) {
    x.block(onehot[k], [&] {
      for (uint32_t i = 0; i < 4; ++i) {
        const size_t col = kGlobalEntries + 5 * i;
        // The address cell minus A, then minus i.
        const V addr = x.nondet(col, x.hint(base) + Fp(i));
        x.eqz(i == 0 ? addr - base : addr - base - x.konst(i));
        const FpExt v = x.wom_read(addr);
        std::array<V, 4> lanes;
        for (size_t l = 0; l < 4; ++l) lanes[l] = x.nondet(col + 1 + l, v[l]);
        x.set_global(8 * k + 2 * i, lanes[0]);
        x.set_global(8 * k + 2 * i + 1, lanes[1]);
      }
    });
  }
}

}  // namespace ornix::recursion
