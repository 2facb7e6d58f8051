// The Poseidon2 and SHA-256 accelerator state records in register cells, the builders of
// fresh Poseidon2 states, and the small checks of the accelerator steps.
#pragma once

#include <array>

#include "circuit-rv32im/components/mux.h"
#include "circuit-rv32im/components/poseidon_ext.h"
#include "circuit-rv32im/components/poseidon_rounds.h"
#include "circuit-rv32im/components/u32.h"

namespace ornix::circuit::rv32im_v2::components {

// The eleven scalars are not read by name when stored or loaded: poseidon_scalars lists them in
// layout order, so reordering or adding a field changes which layout entry each one occupies.
template <class V>
struct PoseidonStateStruct {
  V hasStateAddr, stateAddr, outAddr, inputIsElems, verifyOut, txnKind, nextState, subStep, inAddr, blockCount, mode;
  Sponge<V> sponge;
  ExtLanes<V> extCheck;
};

template <class V>
struct ShaStateStruct {
  V stateInAddr, stateOutAddr, dataAddr, blockCount, auxAddr, rowInState, nextState;
  std::array<V, 32> wordBits0, wordBits1, wordBits2;
};

namespace accel_detail {

// Pointers to the eleven scalar fields in layout entries 0 to 10. Callers take one list from the
// input and one from the output, so pointer i of each pairs field i with entry l + i; a new scalar
// needs the count here and in every loop over it.
template <class V, class S>
std::array<V*, 11> poseidon_scalars(S& s) {
  return {&s.hasStateAddr, &s.stateAddr, &s.outAddr, &s.inputIsElems, &s.verifyOut, &s.txnKind,
          &s.nextState,    &s.subStep,   &s.inAddr,  &s.blockCount,   &s.mode};
}
// The same pairing for the seven SHA scalars, entries 0 to 6.
template <class V, class S>
std::array<V*, 7> sha_scalars(S& s) {
  return {&s.stateInAddr, &s.stateOutAddr, &s.dataAddr, &s.blockCount, &s.auxAddr, &s.rowInState, &s.nextState};
}

}  // namespace accel_detail

// Entries 0..10 the scalar fields, 11..34 the sponge, 35 the extension value.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonState(X& x, PoseidonStateStruct<ValOf<X>> f, Layout l) {
  using V = ValOf<X>;
  PoseidonStateStruct<V> out;
  const auto in = accel_detail::poseidon_scalars<V>(f);
  const auto to = accel_detail::poseidon_scalars<V>(out);
  // Each scalar goes through exec_Reg at l + i; the sponge follows at 11 to 34, so the extension
  // value lands at 35.
  for (size_t i = 0; i < 11; ++i) *to[i] = exec_Reg(x, *in[i], l + i);
  for (size_t i = 0; i < 24; ++i) out.sponge[i] = exec_Reg(x, f.sponge[i], l + 11 + i);
  out.extCheck = exec_ExtReg(x, f.extCheck, l + 35);
  return out;
}

template <class X>
PoseidonStateStruct<ValOf<X>> back_PoseidonState(X& x, uint64_t back, Layout l) {
  using V = ValOf<X>;
  PoseidonStateStruct<V> out;
  const auto to = accel_detail::poseidon_scalars<V>(out);
  // Loads raw cells of the row `back` steps earlier, with no register check; only the extension
  // value goes through its own back reader.
  for (size_t i = 0; i < 11; ++i) *to[i] = x.cell(l[i], back);
  for (size_t i = 0; i < 24; ++i) out.sponge[i] = x.cell(l[11 + i], back);
  out.extCheck = back_ExtReg(x, back, l + 35);
  return out;
}

// Entries 0..6 the checked scalars, then three runs of 32 unchecked bit cells.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaState(X& x, ShaStateStruct<ValOf<X>> f, Layout l) {
  using V = ValOf<X>;
  ShaStateStruct<V> out;
  const auto in = accel_detail::sha_scalars<V>(f);
  const auto to = accel_detail::sha_scalars<V>(out);
  for (size_t i = 0; i < 7; ++i) *to[i] = exec_Reg(x, *in[i], l + i);
  for (size_t i = 0; i < 32; ++i) {
    // The three offsets are 32 apart (7, 39, 71), so the bit runs are contiguous and fill entries
    // 7 to 102.
    out.wordBits0[i] = exec_NondetReg(x, x.hint(f.wordBits0[i]), l + 7 + i);
    out.wordBits1[i] = exec_NondetReg(x, x.hint(f.wordBits1[i]), l + 39 + i);
    out.wordBits2[i] = exec_NondetReg(x, x.hint(f.wordBits2[i]), l + 71 + i);
  }
  return out;
}

template <class X>
ShaStateStruct<ValOf<X>> back_ShaState(X& x, uint64_t back, Layout l) {
  using V = ValOf<X>;
  ShaStateStruct<V> out;
  const auto to = accel_detail::sha_scalars<V>(out);
  for (size_t i = 0; i < 7; ++i) *to[i] = x.cell(l[i], back);
  for (size_t i = 0; i < 32; ++i) {
    out.wordBits0[i] = x.cell(l[7 + i], back);
    out.wordBits1[i] = x.cell(l[39 + i], back);
    out.wordBits2[i] = x.cell(l[71 + i], back);
  }
  return out;
}

// Word address of the digest of Merkle node n.
template <class X>
ValOf<X> node_addr(X& x, const ValOf<X>& n) {
  // Digests are eight words apart and go downward: node 0 is at 0x44000000, node 1 at 0x43FFFFF8,
  // node 3 at 0x43FFFFE8.
  return x.konst(0x44000000) - x.konst(8) * n;
}

namespace accel_detail {

template <class X>
PoseidonStateStruct<ValOf<X>> zero_state(X& x) {
  // Every field starts at zero, so each builder sets only the fields that differ.
  PoseidonStateStruct<ValOf<X>> s;
  const ValOf<X> zero = x.konst(0);
  for (ValOf<X>* f : poseidon_scalars<ValOf<X>>(s)) *f = zero;
  s.sponge.fill(zero);
  s.extCheck = ext_konst(x, 0);
  return s;
}

// A paging state: the fields every builder sets, the rest 0.
template <class X>
PoseidonStateStruct<ValOf<X>> paging_state(X& x, uint32_t next_state, const ValOf<X>& out_addr, uint32_t elems,
                                           uint32_t verify, uint32_t txn_kind, const ValOf<X>& in_addr,
                                           uint32_t blocks, const ValOf<X>& mode) {
  PoseidonStateStruct<ValOf<X>> s = zero_state(x);
  s.nextState = x.konst(next_state);
  s.outAddr = out_addr;
  s.inputIsElems = x.konst(elems);
  s.verifyOut = x.konst(verify);
  s.txnKind = x.konst(txn_kind);
  s.inAddr = in_addr;
  s.blockCount = x.konst(blocks);
  s.mode = mode;
  return s;
}

template <class X>
ValOf<X> page_addr(X& x, const ValOf<X>& n) {
  // Pages are 256 words apart, counted from node 0x400000: that node gives address 0, node
  // 0x400001 gives 256.
  return x.konst(256) * (n - x.konst(0x400000));
}

}  // namespace accel_detail

// entryMode is 0 (paging in, digest at node 0's slot) or 3 (paging out, one past the last).
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonEntryState(X& x, const ValOf<X>&, const ValOf<X>& entry_mode, Layout l) {
  // third is entry_mode / 3: mode 0 gives 0 and out = 0x44000000, mode 3 gives 1 and out =
  // 0x40000000. The blend is only meaningful for these two modes.
  const ValOf<X> third = entry_mode * x.konst(inverse_of(3));
  const ValOf<X> out = (x.konst(1) - third) * x.konst(0x44000000) + third * x.konst(0x40000000);
  // Reads one block of elements, verifies the output and goes on to state 22; entry_mode is also
  // stored as the mode field.
  return exec_PoseidonState(x, accel_detail::paging_state(x, 22, out, 1, 1, 1, x.konst(0), 0, entry_mode), l);
}

template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState1(X& x, const ValOf<X>&, const ValOf<X>& n, Layout l) {
  // Hashes the digest at node 2n + 1's slot (one block of elements) into node n's slot, mode 0,
  // next state 18.
  return exec_PoseidonState(x, accel_detail::paging_state(x, 18, node_addr(x, n), 1, 1, 1,
                                                          node_addr(x, x.konst(2) * n + x.konst(1)), 1, x.konst(0)),
                            l);
}
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState2(X& x, const ValOf<X>&, const ValOf<X>& n, Layout l) {
  // Hashes the 32 blocks of node n's page, read as words rather than elements (inputIsElems 0),
  // into node n's slot, mode 1.
  return exec_PoseidonState(
      x, accel_detail::paging_state(x, 18, node_addr(x, n), 0, 1, 1, accel_detail::page_addr(x, n), 32, x.konst(1)), l);
}
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState3(X& x, const ValOf<X>&, Layout l) {
  // Ends the paging-in walk: no input, no verification, next state 1, mode 2.
  return exec_PoseidonState(
      x, accel_detail::paging_state(x, 1, x.konst(0x40000000), 0, 0, 0, x.konst(0), 0, x.konst(2)), l);
}
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState4(X& x, const ValOf<X>&, const ValOf<X>& n, Layout l) {
  // Same as PagingState1 with verifyOut 0 and txnKind 2, mode 4.
  return exec_PoseidonState(x, accel_detail::paging_state(x, 18, node_addr(x, n), 1, 0, 2,
                                                          node_addr(x, x.konst(2) * n + x.konst(1)), 1, x.konst(4)),
                            l);
}
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState5(X& x, const ValOf<X>&, const ValOf<X>& n, Layout l) {
  // Same as PagingState2 with verifyOut 0 and txnKind 2, mode 3.
  return exec_PoseidonState(
      x, accel_detail::paging_state(x, 18, node_addr(x, n), 0, 0, 2, accel_detail::page_addr(x, n), 32, x.konst(3)), l);
}
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPagingState6(X& x, const ValOf<X>&, Layout l) {
  // Ends the paging-out walk: output address 0x44000000, next state 5, mode 5.
  return exec_PoseidonState(
      x, accel_detail::paging_state(x, 5, x.konst(0x44000000), 0, 0, 0, x.konst(0), 0, x.konst(5)), l);
}

// The internal rounds applied to the previous sponge; the other fields carried, subStep 4.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_Poseidon1NextState(X& x, const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  PoseidonStateStruct<ValOf<X>> s = prev;
  s.nextState = x.konst(24);
  s.subStep = x.konst(4);
  // The round cells sit after the 36 state entries at l + 36; the state itself is then stored at l
  // with the new sponge.
  s.sponge = exec_PoseidonInternalRounds(x, prev.sponge, l + 36);
  return exec_PoseidonState(x, s, l);
}

// v as a word (low, high) with high * 65536 + low < p.
template <class X>
ValU32Struct<ValOf<X>> exec_FieldToWord(X& x, const ValOf<X>& v, Layout l) {
  const Fp h = x.hint(v);
  // low is the hint's low 16 bits; it is only range-checked, and its agreement with v comes from
  // high being a valid 16-bit value.
  const ValOf<X> low = exec_NondetU16Reg(x, Fp(canonical(h) & 0xFFFF), l);
  // high is (v - low) / 65536, which passes the U16 check only when v - low is an exact multiple
  // of 65536 below the range.
  const ValOf<X> high = exec_U16Reg(x, (v - low) * x.konst(inverse_of(65536)), l + 2);
  // The flag is a nondeterministic bit; when it is 1 the first arm forces low to zero.
  const ValOf<X> low_zero = exec_NondetBitReg(x, Fp(canonical(x.hint(low)) == 0 ? 1u : 0u), l + 4);
  // Bounds high so that high * 65536 + low stays below p: with low zero, high may reach 0x7800;
  // otherwise at most 0x77FF. For example high 0x7800 and low 1 fails, since 0x77FF - 0x7800 wraps
  // to a field element outside the 16-bit range.
  mux(
      x, {low_zero, x.konst(1) - low_zero},
      [&] {
        x.eqz(low, "FieldToWord(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:291)");
        exec_U16Reg(x, x.konst(0x7800) - high, l + 7);
      },
      [&] { exec_U16Reg(x, x.konst(0x77FF) - high, l + 9); });
  return {low, high};
}

// A word-aligned big-integer address whose high half is not 0xBFFF.
template <class X>
AddrDecomposeBitsStruct<ValOf<X>> exec_BigIntAddr(X& x, const ValU32Struct<ValOf<X>>& addr, const ValOf<X>& mode_flag,
                                                  Layout l) {
  // The IsZero result is 1 exactly when high is 0xBFFF, so requiring it to be zero rejects that
  // half. Its cell is at l + 8, while the decomposition starts at l.
  x.eqz(exec_IsZero(x, addr.high - x.konst(0xBFFF), l + 8), "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:65)");
  const auto r = exec_AddrDecomposeBits(x, addr, mode_flag, l);
  x.eqz(r.low2, "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:67)");
  return r;
}

// Arms that always fail: witness mode stops there, constraint mode emits -1 and goes on.
template <class X>
void exec_BigIntInvalid(X& x) {
  // Each invalid arm emits a single constraint on a nonzero constant, so reaching it fails; only
  // the location string differs between the three.
  x.eqz(x.konst(kMinusOne), "BigIntInvalid(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:26)");
}
template <class X>
void exec_ShaInvalid(X& x) {
  x.eqz(x.konst(kMinusOne), "ShaInvalid(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:33)");
}
template <class X>
void exec_PoseidonInvalid(X& x) {
  x.eqz(x.konst(kMinusOne), "PoseidonInvalid(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:52)");
}

}  // namespace ornix::circuit::rv32im_v2::components
