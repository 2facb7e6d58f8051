// The instruction decoder: an RV32IM word cut into bit and two-bit registers, reassembled by
// two checks, and the fields and immediates computed from the cells.
#pragma once

#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

// Fields as small unsigned values built from the decoder's cells; each immediate is a word in
// 16-bit halves, whose high half is 0 or 0xFFFF except in immU and immJ, which carry instruction
// bits there.
template <class V>
struct DecoderStruct {
  V opcode, rs1, rs2, rd, funct7, funct3;
  ValU32Struct<V> immI, immS, immB, immU, immJ;
};

template <class X>
DecoderStruct<ValOf<X>> exec_Decoder(X& x, const ValU32Struct<ValOf<X>>& w, Layout l) {
  using V = ValOf<X>;
  // These hints only choose the cell values; the two equalities below are what tie the cells to w.
  const uint32_t hi = canonical(x.hint(w.high)), lo = canonical(x.hint(w.low));
  // Masked bits are shifted down by dividing by the mask's lowest set bit: mask 0x6000 has lowest
  // bit 0x2000, so bits 14..13 of the half become a value 0..3.
  auto piece = [](uint32_t half, uint32_t mask) { return Fp((half & mask) / (mask & (~mask + 1))); };
  // Entries 0..8 from the high half, 9..15 from the low half; b = bit, t = twit.
  const V e0 = exec_NondetBitReg(x, piece(hi, 0x8000), l);
  const V e1 = exec_NondetTwitReg(x, piece(hi, 0x6000), l + 1);
  const V e2 = exec_NondetTwitReg(x, piece(hi, 0x1800), l + 2);
  const V e3 = exec_NondetTwitReg(x, piece(hi, 0x600), l + 3);
  const V e4 = exec_NondetTwitReg(x, piece(hi, 0x180), l + 4);
  const V e5 = exec_NondetTwitReg(x, piece(hi, 0x60), l + 5);
  const V e6 = exec_NondetBitReg(x, piece(hi, 0x10), l + 6);
  const V e7 = exec_NondetTwitReg(x, piece(hi, 0xC), l + 7);
  const V e8 = exec_NondetTwitReg(x, piece(hi, 0x3), l + 8);
  const V e9 = exec_NondetBitReg(x, piece(lo, 0x8000), l + 9);
  const V e10 = exec_NondetBitReg(x, piece(lo, 0x4000), l + 10);
  const V e11 = exec_NondetTwitReg(x, piece(lo, 0x3000), l + 11);
  const V e12 = exec_NondetTwitReg(x, piece(lo, 0xC00), l + 12);
  const V e13 = exec_NondetTwitReg(x, piece(lo, 0x300), l + 13);
  const V e14 = exec_NondetBitReg(x, piece(lo, 0x80), l + 14);
  const V e15 = exec_NondetReg(x, piece(lo, 0x7F), l + 15);
  auto k = [&](uint32_t c) { return x.konst(c); };
  // The weights repeat each mask's lowest bit, so with every cell in its range this sum equals the
  // half only when each cell is its own slice.
  x.eqz(w.high - (k(0x8000) * e0 + k(0x2000) * e1 + k(0x800) * e2 + k(0x200) * e3 + k(0x80) * e4 + k(0x20) * e5 +
                  k(0x10) * e6 + k(4) * e7 + e8),
        "Decoder(qalgen/circuit/rv32im/v2/dsl/decode.qal:37)");
  x.eqz(w.low - (k(0x8000) * e9 + k(0x4000) * e10 + k(0x1000) * e11 + k(0x400) * e12 + k(0x100) * e13 +
                 k(0x80) * e14 + e15),
        "Decoder(qalgen/circuit/rv32im/v2/dsl/decode.qal:46)");
  const V s = e0;
  const V f6 = e3 + k(4) * e2 + k(16) * e1;
  DecoderStruct<V> d;
  d.opcode = e15;
  // rs1 is instruction bits 19..15: bit 15 is the low half's top bit e9, and bits 17..16 and
  // 19..18 are e8 and e7 from the high half.
  d.rs1 = e9 + k(2) * e8 + k(8) * e7;
  d.rs2 = e6 + k(2) * e5 + k(8) * e4;
  d.rd = e14 + k(2) * e13 + k(8) * e12;
  d.funct7 = f6 + k(64) * s;
  d.funct3 = e11 + k(4) * e10;
  const V sign_high = k(0xFFFF) * s;
  // Bits 31..20 are rs2 + 32 * funct7 with sign s at bit 11, and s then fills bits 15..12 and the
  // high half: for -1, low = 0xFFF + 0xF000 = 0xFFFF.
  d.immI = {d.rs2 + k(32) * d.funct7 + k(0xF000) * s, sign_high};
  d.immS = {d.rd + k(32) * d.funct7 + k(0xF000) * s, sign_high};
  d.immB = {k(2) * e13 + k(8) * e12 + k(32) * f6 + k(0x800) * e14 + k(0xF000) * s, sign_high};
  d.immU = {k(0x1000) * e11 + k(0x4000) * e10 + k(0x8000) * e9, w.high};
  // Instruction bits 24..21, 30..25, 20, 14..12 and 15 land at offsets 1, 5, 11, 12 and 15; the
  // high half holds bits 19..16, then the sign repeated.
  d.immJ = {k(2) * e5 + k(8) * e4 + k(32) * f6 + k(0x800) * e6 + k(0x1000) * d.funct3 + k(0x8000) * e9,
            e8 + k(4) * e7 + k(0xFFF0) * s};
  return d;
}

}  // namespace ornix::circuit::rv32im_v2::components
