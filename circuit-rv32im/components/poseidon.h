// The Poseidon2 accelerator's cycles: the entry (an ecall's registers or a paging record),
// loading a saved capacity and the input blocks, the full rounds, the digest compared or
// written, the capacity stored back, and the paging row that picks the next node or page.
// Every cycle reads the previous row's record and writes its own into the shared columns.
#pragma once

#include <array>

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/poseidon_ext.h"

namespace ornix::circuit::rv32im_v2::components {

// Global cells of the extension element that the load cycles evaluate their differences at.
inline constexpr uint16_t kAccessCheckPointGlobal = 49;

#define ORNIX_P2_LOC(NAME, LINE) NAME "(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:" #LINE ")"

namespace poseidon_detail {

// The record after a digest or the state store: the run's counters cleared.
template <class X>
PoseidonStateStruct<ValOf<X>> finished(X& x, PoseidonStateStruct<ValOf<X>> s, const ValOf<X>& next) {
  s.nextState = next;
  s.subStep = x.konst(0);
  s.inAddr = x.konst(0);
  s.blockCount = x.konst(0);
  s.extCheck = ext_konst(x, 0);
  return s;
}

// After a digest: the state store (23) when there is a state buffer, the paging step (22)
// while paging, else back to instructions (48).
template <class X>
ValOf<X> after_digest(X& x, const PoseidonStateStruct<ValOf<X>>& prev, Layout is_zero) {
  const ValOf<X> one = x.konst(1);
  const ValOf<X> pz = exec_IsZero(x, prev.txnKind, is_zero);
  return x.konst(23) * prev.hasStateAddr +
         (one - prev.hasStateAddr) * (x.konst(22) * (one - pz) + x.konst(48) * pz);
}

}  // namespace poseidon_detail

// Entries: record 0..35; reads of a0, a1, a2 at 36, 48, 60 and of a3 at 72; IsZero of the
// state buffer address 84; bits 31 and 30 of a3 at 86, 87; IsZero of the block count 88.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonEcall(X& x, const ValOf<X>& cycle, const ValOf<X>& mode, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1);
  PoseidonStateStruct<V> s = accel_detail::zero_state(x);
  s.stateAddr = exec_MemoryReadReg(x, cycle, x.konst(10), l + 36);
  s.inAddr = exec_MemoryReadReg(x, cycle, x.konst(11), l + 48);
  s.outAddr = exec_MemoryReadReg(x, cycle, x.konst(12), l + 60);
  const auto a3 = exec_MemoryRead(x, cycle, x.konst(kMachineRegBase + 13), l + 72).data;
  s.hasStateAddr = one - exec_IsZero(x, s.stateAddr, l + 84);
  const Fp h = x.hint(a3.high);
  s.inputIsElems = exec_NondetBitReg(x, bit_of(h, 15), l + 86);
  s.verifyOut = exec_NondetBitReg(x, bit_of(h, 14), l + 87);
  x.eqz(a3.high - (x.konst(32768) * s.inputIsElems + x.konst(16384) * s.verifyOut), ORNIX_P2_LOC("PoseidonEcall", 96));
  const V z = exec_IsZero(x, a3.low, l + 88);
  s.nextState = x.konst(17) * s.hasStateAddr * (one - z) + x.konst(18) * (one - s.hasStateAddr) * (one - z) +
                x.konst(48) * z;
  s.blockCount = a3.low;
  s.mode = mode;
  return exec_PoseidonState(x, s, l);
}

namespace poseidon_entry {
inline constexpr size_t kPagingRecord = 36, kEcallArgs = 72, kEcall = 120, kPcZero = 210, kSize = 212;
// Count entries of the ecall arm's arguments in the paging arm: eight memory entries, then
// four order checks.
inline constexpr std::array<size_t, 12> kZeroCounts = {0, 5, 10, 15, 20, 25, 30, 35, 40, 42, 44, 46};
}  // namespace poseidon_entry

// pc 0 enters paging (mode 0 in, 3 out); any other pc is the ecall.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonEntry(X& x, const ValOf<X>& cycle, const ValU32Struct<ValOf<X>>& pc,
                                                 const ValOf<X>& mode, Layout l) {
  using namespace poseidon_entry;
  const ValOf<X> z = exec_IsZero(x, pc.low + pc.high, l + kPcZero);
  mux(
      x, {z, x.konst(1) - z},
      [&] {
        exec_PoseidonEntryState(x, cycle, mode, l + kPagingRecord);
        for (size_t k : kZeroCounts) exec_ZeroCount(x, ORNIX_P2_LOC("PoseidonEntry", 132), l + kEcallArgs + k);
      },
      [&] { exec_PoseidonEcall(x, cycle, mode, l + kEcall); });
  return back_PoseidonState(x, 0, l);
}

// State 17: the 8 words of the state buffer become the capacity; the rate is cleared.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_Poseidon0NextState(X& x, const ValOf<X>& cycle,
                                                      const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  PoseidonStateStruct<ValOf<X>> s = prev;
  for (uint32_t i = 0; i < 16; ++i) s.sponge[i] = x.konst(0);
  for (uint32_t i = 0; i < 8; ++i)
    s.sponge[16 + i] = exec_MemoryReadWord(x, cycle, prev.stateAddr + x.konst(i), l + 36 + 12 * i);
  s.nextState = x.konst(18);
  s.subStep = x.konst(0);
  s.extCheck = ext_konst(x, 0);
  return exec_PoseidonState(x, s, l);
}

namespace poseidon_load {

inline constexpr size_t kArm = 423, kSelect = 1305, kSize = 1308;

// What each load arm absorbs.
enum class Absorb { kHalves, kWordsFirst, kWordsSecond };

template <class X>
PoseidonStateStruct<ValOf<X>> load_arm(X& x, const ValOf<X>& cycle, const PoseidonStateStruct<ValOf<X>>& prev,
                                       Absorb kind, Layout l) {
  using V = ValOf<X>;
  const auto sel = exec_OneHot<3>(x, prev.txnKind, l + 36);
  std::array<GetDataStruct<V>, 8> g;
  for (uint32_t i = 0; i < 8; ++i) g[i] = exec_MemoryGet(x, cycle, prev.inAddr + x.konst(i), sel, l + 39 + 48 * i);
  ExtLanes<V> z;
  for (uint16_t k = 4; k-- > 0;) z[k] = x.global(kAccessCheckPointGlobal + k);
  z = ext_whole(x, z);
  ExtLanes<V> power = ext_konst(x, 1);
  ExtLanes<V> sum = ext_konst(x, 0);
  for (size_t i = 0; i < 8; ++i) {
    sum = ext_add(sum, ext_scale(power, g[i].diffLow));
    power = ext_mul(x, power, z);
    sum = ext_add(sum, ext_scale(power, g[i].diffHigh));
    power = ext_mul(x, power, z);
  }
  PoseidonStateStruct<V> s = prev;
  s.extCheck = ext_add(ext_mul(x, prev.extCheck, power), sum);
  s.inAddr = prev.inAddr + x.konst(8);
  const V k65536 = x.konst(65536);
  switch (kind) {
    case Absorb::kHalves:
      for (size_t i = 0; i < 8; ++i) {
        s.sponge[2 * i] = g[i].data.low;
        s.sponge[2 * i + 1] = g[i].data.high;
      }
      break;
    case Absorb::kWordsFirst:
    case Absorb::kWordsSecond: {
      const size_t base = kind == Absorb::kWordsFirst ? 0 : 8;
      for (size_t i = 0; i < 8; ++i) s.sponge[base + i] = g[i].data.low + k65536 * g[i].data.high;
      break;
    }
  }
  const bool block_done = kind != Absorb::kWordsFirst;
  if (block_done) s.sponge = external_linear_layer(x, s.sponge);
  s.nextState = x.konst(block_done ? 24 : 18);
  s.subStep = x.konst(block_done ? 0 : 1);
  return exec_PoseidonState(x, s, l);
}

}  // namespace poseidon_load

// State 18: 8 words of input, as 16 halves or (in two cycles) as 16 whole words.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonLoadIn(X& x, const ValOf<X>& cycle,
                                                  const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  using namespace poseidon_load;
  const auto sel = exec_OneHot<3>(x, prev.inputIsElems + prev.subStep, l + kSelect);
  mux(
      x, sel, [&] { load_arm(x, cycle, prev, Absorb::kHalves, l + 36); },
      [&] { load_arm(x, cycle, prev, Absorb::kWordsFirst, l + 36 + kArm); },
      [&] { load_arm(x, cycle, prev, Absorb::kWordsSecond, l + 36 + 2 * kArm); });
  return back_PoseidonState(x, 0, l);
}

// The round constants of full round r (0..7) by its one-hot, then the round: entries 0..47
// the S-boxes, 48..55 the one-hot.
template <class X>
Sponge<ValOf<X>> exec_PoseidonFullRoundBody(X& x, const ValOf<X>& r, const Sponge<ValOf<X>>& elems, Layout l) {
  const auto h = exec_OneHot<8>(x, r, l + 48);
  Sponge<ValOf<X>> c;
  for (size_t i = 0; i < 24; ++i) {
    for (size_t k = 0; k < 8; ++k) {
      const size_t row = k < 4 ? k : kPoseidon2PartialRounds + k;
      const ValOf<X> t = h[k] * x.konst(kPoseidon2RoundConstants[row][i].as_u32());
      c[i] = k == 0 ? t : c[i] + t;
    }
  }
  return exec_Poseidon24Step(x, elems, c, l);
}

// State 24: round subStep; after round 3 the partial rounds (25), after round 7 the next
// block (18) or the digest (21).
template <class X>
PoseidonStateStruct<ValOf<X>> exec_Poseidon1FullRound(X& x, const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1);
  const V e3 = exec_IsZero(x, prev.subStep - x.konst(3), l + 36);
  const V e7 = exec_IsZero(x, prev.subStep - x.konst(7), l + 38);
  const V last = exec_IsZero(x, prev.blockCount - one, l + 40);
  const V other = one - e3 - e7;
  PoseidonStateStruct<V> s = prev;
  s.sponge = exec_PoseidonFullRoundBody(x, prev.subStep, prev.sponge, l + 42);
  s.nextState = x.konst(25) * e3 + x.konst(24) * other + x.konst(18) * e7 * (one - last) + x.konst(21) * e7 * last;
  s.subStep = other * (prev.subStep + one);
  s.blockCount = prev.blockCount - e7;
  return exec_PoseidonState(x, s, l);
}

// State 21, compare: the digest must equal the 8 words at outAddr.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonCheckOut(X& x, const ValOf<X>& cycle,
                                                    const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  for (uint32_t i = 0; i < 8; ++i) {
    const ValOf<X> w = exec_MemoryReadWord(x, cycle, prev.outAddr + x.konst(i), l + 36 + 12 * i);
    x.eqz(w - prev.sponge[i], ORNIX_P2_LOC("PoseidonCheckOut", 265));
  }
  const ValOf<X> next = poseidon_detail::after_digest(x, prev, l + 132);
  return exec_PoseidonState(x, poseidon_detail::finished(x, prev, next), l);
}

namespace poseidon_detail {

// Elements from..from+7 written as words below p to base + i.
template <class X>
void write_elements(X& x, const ValOf<X>& cycle, const Sponge<ValOf<X>>& elems, size_t from, const ValOf<X>& base,
                    Layout l) {
  for (uint32_t i = 0; i < 8; ++i) {
    const Layout slot = l + 36 + 23 * i;
    const auto w = exec_FieldToWord(x, elems[from + i], slot);
    exec_MemoryWrite(x, cycle, base + x.konst(i), w, slot + 11);
  }
}

}  // namespace poseidon_detail

// State 21, write: the digest to outAddr, and the inverse of the access check in a register.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonDoOutStep(X& x, const ValOf<X>& cycle,
                                                     const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  poseidon_detail::write_elements(x, cycle, prev.sponge, 0, prev.outAddr, l);
  const ValOf<X> next = poseidon_detail::after_digest(x, prev, l + 220);
  exec_NondetExtReg(x, ext_hint(x, prev.extCheck).inv().coeffs(), l + 222);
  return exec_PoseidonState(x, poseidon_detail::finished(x, prev, next), l);
}

// State 23: the capacity back into the state buffer.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_Poseidon0WriteOut(X& x, const ValOf<X>& cycle,
                                                     const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  poseidon_detail::write_elements(x, cycle, prev.sponge, 16, prev.stateAddr, l);
  return exec_PoseidonState(x, poseidon_detail::finished(x, prev, x.konst(48)), l);
}

namespace poseidon_do_out {
inline constexpr size_t kCheck = 36, kCheckFill = 36 + 134, kCheckFillCounts = 24, kWrite = 194, kSize = 417;
}  // namespace poseidon_do_out

// State 21: the digest compared (checkDigest 1) or written; the compare leaves the u16 slots
// that the write uses for its word conversions, and gives them count 0.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonDoOut(X& x, const ValOf<X>& cycle,
                                                 const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  using namespace poseidon_do_out;
  mux(
      x, {prev.verifyOut, x.konst(1) - prev.verifyOut},
      [&] {
        exec_PoseidonCheckOut(x, cycle, prev, l + kCheck);
        for (size_t k = 0; k < kCheckFillCounts; ++k)
          exec_ZeroCount(x, ORNIX_P2_LOC("PoseidonDoOut", 317), l + kCheckFill + k);
      },
      [&] { exec_PoseidonDoOutStep(x, cycle, prev, l + kWrite); });
  return back_PoseidonState(x, 0, l);
}

namespace poseidon_paging {
inline constexpr size_t kNode = 252, kMode = 253, kModeHot = 254, kNodeRange = 260, kForward = 268, kBackward = 272,
                        kModeStep = 276, kSize = 277;
}  // namespace poseidon_paging

// State 22: the preflight's next node and paging mode; paging in moves to higher nodes,
// paging out to lower ones, and the mode stays or advances by one.
template <class X>
PoseidonStateStruct<ValOf<X>> exec_PoseidonPaging(X& x, const ValOf<X>& cycle, const ValOf<X>& input_mode,
                                                  const PoseidonStateStruct<ValOf<X>>& prev, Layout l) {
  using V = ValOf<X>;
  using namespace poseidon_paging;
  const V one = x.konst(1);
  const V prev_node = (x.konst(0x44000000) - prev.outAddr) * x.konst(inverse_of(8));
  const auto info = x.paging_info();
  const V node = exec_NondetReg(x, info[0], l + kNode);
  const V mode = exec_NondetReg(x, info[1], l + kMode);
  const auto hot = exec_OneHot<6>(x, mode, l + kModeHot);
  const V is_in = hot[0] + hot[1] + hot[2];
  exec_SplitU24(x, node, l + kNodeRange);
  mux(
      x, {is_in, one - is_in}, [&] { exec_SplitU24(x, node - prev_node - one, l + kForward); },
      [&] { exec_SplitU24(x, prev_node - one - node, l + kBackward); });
  exec_BitReg(x, mode - input_mode, l + kModeStep);
  const auto arm = [&](size_t k) { return l + 36 * (k + 1); };
  mux(
      x, hot, [&] { exec_PoseidonPagingState1(x, cycle, node, arm(0)); },
      [&] { exec_PoseidonPagingState2(x, cycle, node, arm(1)); }, [&] { exec_PoseidonPagingState3(x, cycle, arm(2)); },
      [&] { exec_PoseidonPagingState5(x, cycle, node, arm(3)); },
      [&] { exec_PoseidonPagingState4(x, cycle, node, arm(4)); }, [&] { exec_PoseidonPagingState6(x, cycle, arm(5)); });
  return back_PoseidonState(x, 0, l);
}

#undef ORNIX_P2_LOC

}  // namespace ornix::circuit::rv32im_v2::components
