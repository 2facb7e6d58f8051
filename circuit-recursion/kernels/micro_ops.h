// Micro rows: three micro-instruction slots per row. Slot s decodes its opcode into eleven
// one-hot cells, then runs the operation blocks as independent tests, each filling the
// slot's three write-once-memory entries (operand A, operand B, result) and, for IS_ZERO and
// MIX_RNG, its auxiliary cell. The terms of each block come in the order the circuit's
// constraint chain gives them.
#pragma once

#include <cstddef>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

// The entries of slot s start at data column 15s + 5 (in0), 15s + 10 (in1) and 15s + 15 (out), so
// slot 2 uses columns 35, 40 and 45. Each entry is an address cell followed by four lanes.
inline constexpr size_t kMicroEntryStride = 15;  // data columns per slot's three entries
inline constexpr size_t kMicroOneHot = 90;       // first one-hot cell of slot 0
// The one-hot cells of slot s run from 90 + 12s, with its aux cell at 90 + 12s + 11; slot 1 has
// one-hot cells 102 to 112 and aux cell 113.
inline constexpr size_t kMicroOneHotStride = 12; // one-hot cells and aux per slot

namespace micro {

// One slot's columns and operands.
template <class X>
struct Slot {
  size_t in0, in1, out, onehot, aux;
  // op is the opcode, x0 to x2 are the code operands, and c is the address that the out entry
  // records.
  ValOf<X> op, x0, x1, x2, c;
};

template <class X>
void zero_entry(X& x, size_t col) {
  // Sets the address and all four lanes to zero, for an entry the operation leaves unused.
  for (size_t i = 0; i < 5; ++i) x.zero(col + i);
}

template <class X>
void write_result(X& x, const Slot<X>& s, const Ext<X>& r) {
  x.reg(s.out, s.c);
  for (size_t i = 0; i < 4; ++i) x.reg(s.out + 1 + i, r[i]);
}

template <class X>
void op_const(X& x, const Slot<X>& s) {
  zero_entry(x, s.in0);
  zero_entry(x, s.in1);
  x.reg(s.out, s.c);
  x.reg(s.out + 1, s.x0);
  x.reg(s.out + 2, s.x1);
  x.reg(s.out + 3, s.x2);
  // CONST stores the three code operands in lanes 0 to 2, and lane 3 is zero.
  x.zero(s.out + 4);
}

// ADD, SUB, MUL: the result lanes from both operands.
template <class X, class F>
void op_binary(X& x, const Slot<X>& s, F f) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  const Ext<X> b = read_entry(x, s.in1, s.x1);
  write_result(x, s, f(a, b));
}

template <class X>
Ext<X> lanes_sub(const Ext<X>& a, const Ext<X>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}

template <class X>
void op_inv(X& x, const Slot<X>& s) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  zero_entry(x, s.in1);
  const FpExt r = to_ext({x.hint(a[0]), x.hint(a[1]), x.hint(a[2]), x.hint(a[3])}).inv();
  x.nondet(s.out, x.hint(s.c));
  Ext<X> w;
  for (size_t i = 0; i < 4; ++i) w[i] = x.nondet(s.out + 1 + i, r[i]);
  const Ext<X> p = ext_mul(x, a, w);
  const ValOf<X> zero = x.konst(0);
  // w is chosen as a's inverse outside the constraints, which then require a · w to be (1, 0, 0,
  // 0).
  x.eqz(x.konst(1) - p[0]);
  for (size_t i = 1; i < 4; ++i) x.eqz(zero - p[i]);
}

template <class X>
void op_is_zero(X& x, const Slot<X>& s) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  zero_entry(x, s.in1);
  const Fp a0 = x.hint(a[0]);
  x.nondet(s.out, x.hint(s.c));
  const ValOf<X> w0 = x.nondet(s.out + 1, a0 == Fp::zero() ? Fp::one() : Fp::zero());
  for (size_t i = 2; i < 5; ++i) x.nondet(s.out + i, Fp::zero());
  const ValOf<X> aux = x.nondet(s.aux, a0.inv());
  const ValOf<X> one = x.konst(1);
  x.eqz(w0 * (one - w0));
  // If a[0] is nonzero, a[0] · w0 = 0 forces w0 = 0, and aux must then invert a[0]; if a[0] is
  // zero, aux · 0 = 1 - w0 forces w0 = 1. Only lane 0 is tested.
  x.eqz(aux * a[0] - (one - w0));
  x.eqz(a[0] * w0);
}

template <class X>
void op_eq(X& x, const Slot<X>& s) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  const Ext<X> b = read_entry(x, s.in1, s.x1);
  const Ext<X> d = lanes_sub<X>(a, b);
  x.reg(s.out, s.c);
  Ext<X> w;
  for (size_t i = 0; i < 4; ++i) w[i] = x.reg(s.out + 1 + i, d[i]);
  const ValOf<X> zero = x.konst(0);
  // The result lanes hold a - b and each must be zero, so the row holds only when the operands
  // agree in every lane.
  for (size_t i = 0; i < 4; ++i) x.eqz(zero - w[i]);
}

template <class X>
void op_read_iop_header(X& x, const Slot<X>& s) {
  zero_entry(x, s.in0);
  zero_entry(x, s.in1);
  x.reg(s.out, s.c);
  for (size_t i = 1; i < 5; ++i) x.zero(s.out + i);
}

template <class X>
void op_read_iop_body(X& x, const Slot<X>& s) {
  zero_entry(x, s.in0);
  zero_entry(x, s.in1);
  const FpExt v = x.read_iop();
  x.nondet(s.out, x.hint(s.c));
  Ext<X> w;
  for (size_t i = 0; i < 4; ++i) w[i] = x.nondet(s.out + 1 + i, v[i]);
  // A nonzero x0 forces lane 1 of the stored value to zero, and a nonzero x1 forces lanes 2 and 3
  // to zero.
  x.eqz(s.x0 * w[1]);
  x.eqz(s.x1 * w[2]);
  x.eqz(s.x1 * w[3]);
}

// prev * 2^64 + a1 * 2^48 + a0 * 2^32 + b1 * 2^16 + b0, prev = c times the slot before's aux.
template <class X>
void op_mix_rng(X& x, const Slot<X>& s, const ValOf<X>& prev_aux) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  const Ext<X> b = read_entry(x, s.in1, s.x1);
  const ValOf<X> k = x.konst(1u << 16);
  const ValOf<X> v = (((s.x2 * prev_aux * k + a[1]) * k + a[0]) * k + b[1]) * k + b[0];
  // v also fills the aux cell, where the next slot reads it as prev_aux.
  x.reg(s.aux, v);
  x.reg(s.out, s.c);
  x.reg(s.out + 1, v);
  for (size_t i = 2; i < 5; ++i) x.zero(s.out + i);
}

template <class X>
void op_select(X& x, const Slot<X>& s) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  // B's address is x1 + x2 · a[0], so a[0] = 0 reads x1 and a[0] = 1 reads x1 + x2.
  const Ext<X> b = read_entry(x, s.in1, s.x1 + s.x2 * a[0]);
  write_result(x, s, b);
}

template <class X>
void op_extract(X& x, const Slot<X>& s) {
  const Ext<X> a = read_entry(x, s.in0, s.x0);
  zero_entry(x, s.in1);
  const ValOf<X> one = x.konst(1);
  const ValOf<X> hi = s.x1, lo = s.x2;
  x.reg(s.out, s.c);
  // With hi and lo each 0 or 1, the product terms keep only lane 2·hi + lo; for example, hi = 1
  // and lo = 0 keep a[2].
  x.reg(s.out + 1, hi * lo * a[3] + hi * (one - lo) * a[2] + (one - hi) * lo * a[1] + (one - hi) * (one - lo) * a[0]);
  for (size_t i = 2; i < 5; ++i) x.zero(s.out + i);
}

}  // namespace micro

// Slot s of a micro row.
template <class X>
void micro_slot(X& x, size_t s, const ValOf<X>& write_addr) {
  using V = ValOf<X>;
  const size_t code = micro_slot_column(s);
  // c is write_addr + s, so the three slots of a row write consecutive addresses.
  micro::Slot<X> sl{kMicroEntryStride * s + 5,
                    kMicroEntryStride * s + 10,
                    kMicroEntryStride * s + 15,
                    kMicroOneHot + kMicroOneHotStride * s,
                    kMicroOneHot + kMicroOneHotStride * s + 11,
                    x.code(code),
                    x.code(code + 1),
                    x.code(code + 2),
                    x.code(code + 3),
                    s == 0 ? write_addr : write_addr + x.konst(static_cast<uint32_t>(s))};
  const Fp op = x.hint(sl.op);
  std::array<V, kMicroOpCount> sel;
  // The witness sets to one only the cell whose index equals the opcode hint; for example, op 3
  // sets sel[3].
  for (uint32_t k = 0; k < kMicroOpCount; ++k) sel[k] = x.nondet(sl.onehot + k, op == Fp(k) ? Fp::one() : Fp::zero());
  V decoded = sel[1];
  for (uint32_t k = 2; k < kMicroOpCount; ++k) decoded = decoded + x.konst(k) * sel[k];
  // The opcode must equal the sum of k · sel[k]; sel[0] has weight zero and is left out of the
  // sum.
  x.eqz(decoded - sl.op);

  // The slot before's aux: slot 2 of the row before for slot 0.
  const V prev_aux = s == 0 ? x.view_cell_or_zero(CellView::kSlotBefore, kMicroOneHot + 2 * kMicroOneHotStride + 11, 1)
                            : x.view_cell_or_zero(CellView::kSlotBefore, kMicroOneHot + kMicroOneHotStride * (s - 1) + 11, 0);
  const V one = x.konst(1);
  using namespace micro;
  // Every operation is a block under its selector: in constraint mode each body runs and is folded
  // into the chain under its condition, whatever the opcode is.
  x.block(sel[0], [&] { op_const(x, sl); });
  x.block(sel[1], [&] { op_binary(x, sl, [](const Ext<X>& a, const Ext<X>& b) -> Ext<X> {
            return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
          }); });
  x.block(sel[2], [&] { op_binary(x, sl, [](const Ext<X>& a, const Ext<X>& b) { return lanes_sub<X>(a, b); }); });
  x.block(sel[3], [&] { op_binary(x, sl, [&](const Ext<X>& a, const Ext<X>& b) { return ext_mul(x, a, b); }); });
  // Opcode 4 splits on x1: x1 = 1 gives INV and x1 = 0 gives IS_ZERO.
  x.block(sel[4] * sl.x1, [&] { op_inv(x, sl); });
  x.block(sel[4] * (one - sl.x1), [&] { op_is_zero(x, sl); });
  x.block(sel[5], [&] { op_eq(x, sl); });
  x.block(sel[6], [&] { op_read_iop_header(x, sl); });
  x.block(sel[7], [&] { op_read_iop_body(x, sl); });
  // prev_aux is the aux cell of the slot before, which for slot 0 is slot 2 of the previous row.
  x.block(sel[8], [&] { op_mix_rng(x, sl, prev_aux); });
  x.block(sel[9], [&] { op_select(x, sl); });
  x.block(sel[10], [&] { op_extract(x, sl); });
}

}  // namespace ornix::recursion
