// The cycles of a SHA-256 ecall: the ecall itself, four state-load cycles, then per 64-byte
// block sixteen data rounds, forty-eight expansion rounds and four store cycles. A row holds
// the newest a, e and message word as bits; older working variables are the rows before.
#pragma once

#include <array>

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/sha_bits.h"

namespace ornix::circuit::rv32im_v2::components {

namespace sha_detail {

// Builds the failure-location string of one VerifyUnpackU32BE check: LINE picks the check inside
// the helper, CALLER and AT name the component and the position it was called from.
#define ORNIX_SHA_UNPACK_LOC(LINE, CALLER, AT)                                                            \
  "loc(callsite( VerifyUnpackU32BE ( qalgen/circuit/rv32im/v2/dsl/inst_sha.qal :" LINE ") at  " CALLER \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_sha.qal :" AT ")))"
#define ORNIX_SHA_BIT_LOC(CALLER, AT)                                                                    \
  "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at callsite( VerifyUnpackU32BE " \
  "( qalgen/circuit/rv32im/v2/dsl/inst_sha.qal :88:29) at  " CALLER " ( qalgen/circuit/rv32im/v2/dsl/inst_sha.qal :" AT \
  "))))"

// The three strings verify_unpack_be hands to eqz, one per kind of check: each bit's 0/1 test, the
// low-half match and the high-half match.
struct UnpackLoc {
  const char* bit;
  const char* low;
  const char* high;
};

// One UnpackLoc per call site, with the bit-check location nested one level deeper than the two
// half checks.
#define ORNIX_SHA_UNPACK(CALLER, AT) \
  UnpackLoc { ORNIX_SHA_BIT_LOC(CALLER, AT), ORNIX_SHA_UNPACK_LOC("89:13", CALLER, AT), ORNIX_SHA_UNPACK_LOC("90:14", CALLER, AT) }

// The a and e words of a state-load row need separate locations, because they are checked by two
// separate calls.
inline constexpr UnpackLoc kLoadStateA = ORNIX_SHA_UNPACK("ShaLoadState", "126:21");
inline constexpr UnpackLoc kLoadStateE = ORNIX_SHA_UNPACK("ShaLoadState", "127:21");
inline constexpr UnpackLoc kLoadData = ORNIX_SHA_UNPACK("ShaLoadData", "138:21");

#undef ORNIX_SHA_UNPACK
#undef ORNIX_SHA_BIT_LOC
#undef ORNIX_SHA_UNPACK_LOC

// The bits are 0 or 1 and make up `word` big-endian.
template <class X>
void verify_unpack_be(X& x, const Bits32<ValOf<X>>& b, const ValU32Struct<ValOf<X>>& word, const UnpackLoc& loc) {
  // bit·(1 − bit) vanishes only for 0 and 1; a bit of 2, for example, leaves 2·(−1) = −2.
  for (const auto& bit : b) x.eqz(bit * (x.konst(1) - bit), loc.bit);
  // Rebuilding the halves from the proven bits in big-endian byte order ties the bits to the
  // memory word. A word whose bits are all correct but stored little-endian fails one of the two
  // checks below.
  const auto halves = big_endian_halves(x, b);
  x.eqz(word.low - halves.low, loc.low);
  x.eqz(word.high - halves.high, loc.high);
}

// The bits the witness gives a memory word read big-endian (zeros in constraint mode).
template <class X>
Bits32<ValOf<X>> be_bits_hint(X& x, const ValU32Struct<ValOf<X>>& word) {
  // The two 16-bit halves are joined into the memory word and byte-swapped, so bit i of the result
  // is bit i of the SHA word. For example, halves 0x2301 and 0x6745 give 0x67452301, which swaps
  // to 0x01234567.
  return konst_bits(x, sha_word_of(x.hint(word.low), x.hint(word.high)));
}

// Everything not set here (the addresses and blockCount) is copied from the previous row, so
// callers that change one of them must override it after this call.
template <class X>
ShaStateStruct<ValOf<X>> next_state(const ShaStateStruct<ValOf<X>>& s1, const ValOf<X>& round, const ValOf<X>& next,
                                    const Bits32<ValOf<X>>& a, const Bits32<ValOf<X>>& e, const Bits32<ValOf<X>>& w) {
  ShaStateStruct<ValOf<X>> s = s1;
  s.rowInState = round;
  s.nextState = next;
  s.wordBits0 = a;
  s.wordBits1 = e;
  s.wordBits2 = w;
  return s;
}

// a..h of a round: the a and e words of the four rows before.
template <class V>
std::array<const Bits32<V>*, 8> working_vars(const ShaStateStruct<V>& s1, const ShaStateStruct<V>& s2,
                                            const ShaStateStruct<V>& s3, const ShaStateStruct<V>& s4) {
  return {&s1.wordBits0, &s2.wordBits0, &s3.wordBits0, &s4.wordBits0,
          &s1.wordBits1, &s2.wordBits1, &s3.wordBits1, &s4.wordBits1};
}

}  // namespace sha_detail

// Entries 0..102 the state; the reads of x10..x14 at 103, 115, 127, 139, 151.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaEcall(X& x, const ValOf<X>& cycle, Layout l) {
  // The ecall row loads the call's five arguments from registers. It carries no words, so its
  // three bit words are zero.
  x.log("SHA ECALL", {});
  ShaStateStruct<ValOf<X>> s;
  // The register index is a constant, so each argument comes from a fixed register in the layout
  // slot given.
  s.stateInAddr = exec_MemoryReadReg(x, cycle, x.konst(10), l + 103);
  s.stateOutAddr = exec_MemoryReadReg(x, cycle, x.konst(11), l + 115);
  s.dataAddr = exec_MemoryReadReg(x, cycle, x.konst(12), l + 127);
  x.log("Data Addr: ", {s.dataAddr});
  // The block count is read as a plain memory word at the machine register address, and only its
  // low half is kept.
  s.blockCount = exec_MemoryRead(x, cycle, x.konst(kMachineRegBase + 13), l + 139).data.low;
  s.auxAddr = exec_MemoryReadReg(x, cycle, x.konst(14), l + 151);
  // Row counter 0 and next state 33 start the state-load rows, which keep 33 while they repeat.
  s.rowInState = x.konst(0);
  s.nextState = x.konst(33);
  s.wordBits0 = s.wordBits1 = s.wordBits2 = sha_detail::konst_bits(x, 0);
  return exec_ShaState(x, s, l);
}

// Copies words 3 - r and 7 - r of the input state to the output state and holds them as bits.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaLoadState(X& x, const ValOf<X>& cycle, const ShaStateStruct<ValOf<X>>& prev,
                                           Layout l) {
  using V = ValOf<X>;
  // r runs 0..3. On r = 3 the next state is 48 if blockCount is zero, otherwise 34 (data rounds).
  // Before that it stays 33. For example, r = 2 gives is_last 0, next state 33 and row counter 3.
  const V one = x.konst(1);
  const V r = prev.rowInState;
  const V is_last = exec_IsZero(x, x.konst(3) - r, l + 103);
  const V no_block = exec_IsZero(x, prev.blockCount, l + 105);
  const V next = mux(
      x, {is_last, one - is_last},
      [&] { return mux(x, {no_block, one - no_block}, [&] { return x.konst(48); }, [&] { return x.konst(34); }); },
      [&] { return x.konst(33); });
  // Words are read in reverse (3 − r and 7 − r), so the fourth row holds words 0 and 4. The rows
  // 1..4 back then hold a..d and e..h in the order working_vars expects.
  const auto word_a = exec_MemoryRead(x, cycle, prev.stateInAddr + x.konst(3) - r, l + 107).data;
  const auto word_e = exec_MemoryRead(x, cycle, prev.stateInAddr + x.konst(7) - r, l + 119).data;
  // The input state is also copied to the output address, so the output state exists before any
  // block is stored.
  exec_MemoryWrite(x, cycle, prev.stateOutAddr + x.konst(3) - r, word_a, l + 131);
  exec_MemoryWrite(x, cycle, prev.stateOutAddr + x.konst(7) - r, word_e, l + 143);
  // (1 − is_last)·(r + 1) steps the counter and resets it to 0 on r = 3. The bits are hinted here
  // and only proven by the two checks after the row is stored.
  const auto s = exec_ShaState(x,
                               sha_detail::next_state<X>(prev, (one - is_last) * (r + one), next,
                                                         sha_detail::be_bits_hint(x, word_a),
                                                         sha_detail::be_bits_hint(x, word_e), sha_detail::konst_bits(x, 0)),
                               l);
  sha_detail::verify_unpack_be(x, s.wordBits0, word_a, sha_detail::kLoadStateA);
  sha_detail::verify_unpack_be(x, s.wordBits1, word_e, sha_detail::kLoadStateE);
  // A state-load row carries no message word, so its message bits are forced to zero.
  for (const V& bit : s.wordBits2) x.eqz(bit, "ShaLoadState(qalgen/circuit/rv32im/v2/dsl/inst_sha.qal:128)");
  return s;
}

// Rounds 0..15: the message word from memory, the round constant from the guest's table.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaLoadData(X& x, const ValOf<X>& cycle, const ShaStateStruct<ValOf<X>>& s1,
                                          const ShaStateStruct<ValOf<X>>& s2, const ShaStateStruct<ValOf<X>>& s3,
                                          const ShaStateStruct<ValOf<X>>& s4, Layout l) {
  using V = ValOf<X>;
  const V one = x.konst(1);
  // r runs 0..15. On r = 15 the next state becomes 35 and the counter resets, so the expansion
  // rounds start again at r = 0.
  const V r = s1.rowInState;
  const V is_last = exec_IsZero(x, x.konst(15) - r, l + 103);
  // The round constant is word r of the table at auxAddr. The data word comes from dataAddr, which
  // advances by one per row (below).
  const auto k = exec_MemoryRead(x, cycle, s1.auxAddr + r, l + 105).data;
  const auto d = exec_MemoryRead(x, cycle, s1.dataAddr, l + 117).data;
  const auto hint_bits = sha_detail::be_bits_hint(x, d);
  Bits32<V> w;
  // The message bits get their own cells so they can be proven against the memory word. The sums
  // only use them after that check.
  for (size_t i = 0; i < 32; ++i) w[i] = exec_NondetReg(x, x.hint(hint_bits[i]), l + 129 + i);
  sha_detail::verify_unpack_be(x, w, d, sha_detail::kLoadData);
  const auto sums = sha_round_sums(x, sha_detail::working_vars(s1, s2, s3, s4), k, w);
  // The new a and e half sums can exceed 2^16 per half, so they are normalised into 32 proven bits
  // each.
  const auto a = exec_ShaStateBits(x, sums[0], l + 161);
  const auto e = exec_ShaStateBits(x, sums[1], l + 199);
  auto s = sha_detail::next_state<X>(s1, (one - is_last) * (r + one), x.konst(34) + is_last, a, e, w);
  s.dataAddr = s1.dataAddr + one;
  return exec_ShaState(x, s, l);
}

// Rounds 16..63: W_t from the message words 2, 7, 15 and 16 rows back.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaExpandRound(X& x, const ValOf<X>& cycle, const ShaStateStruct<ValOf<X>>& s1,
                                             const ShaStateStruct<ValOf<X>>& s2, const ShaStateStruct<ValOf<X>>& s3,
                                             const ShaStateStruct<ValOf<X>>& s4, const ShaStateStruct<ValOf<X>>& s7,
                                             const ShaStateStruct<ValOf<X>>& s15, const ShaStateStruct<ValOf<X>>& s16,
                                             Layout l) {
  using namespace sha_detail;
  using V = ValOf<X>;
  const V one = x.konst(1);
  // r runs 0..47, so round t = 16 + r takes its constant at auxAddr + 16 + r. On r = 47 the next
  // state is 36 (store) and the counter resets.
  const V r = s1.rowInState;
  const V last = exec_IsZero(x, x.konst(47) - r, l + 103);
  const auto k = exec_MemoryRead(x, cycle, s1.auxAddr + x.konst(16) + r, l + 105).data;
  // σ1(W[t−2]) + W[t−7] + σ0(W[t−15]) + W[t−16], added half by half. The carries are left for
  // exec_ShaStateBits to remove when it produces w.
  const auto w_sum = add(add(add(pack(x, small_sigma1(x, s2.wordBits2)), pack(x, s7.wordBits2)),
                             pack(x, small_sigma0(x, s15.wordBits2))),
                         pack(x, s16.wordBits2));
  const auto w = exec_ShaStateBits(x, w_sum, l + 117);
  const auto sums = sha_round_sums(x, working_vars(s1, s2, s3, s4), k, w);
  const auto a = exec_ShaStateBits(x, sums[0], l + 155);
  const auto e = exec_ShaStateBits(x, sums[1], l + 193);
  const V next = last * x.konst(36) + (one - last) * x.konst(35);
  return exec_ShaState(x, next_state<X>(s1, (one - last) * (r + one), next, a, e, w), l);
}

// Adds the block's final words (4 rows back) to its starting words (68 rows back) and writes
// words 3 - r and 7 - r of the output state.
template <class X>
ShaStateStruct<ValOf<X>> exec_ShaStoreState(X& x, const ValOf<X>& cycle, const ShaStateStruct<ValOf<X>>& s1,
                                            const ShaStateStruct<ValOf<X>>& s4, const ShaStateStruct<ValOf<X>>& s68,
                                            Layout l) {
  using namespace sha_detail;
  using V = ValOf<X>;
  // On store row r, the row 4 back is the final-round row holding words 3 − r and 7 − r. The row
  // 68 back holds the same words at the start of the block. For example, at r = 0 the row 4 back
  // is round 60, whose a and e are the final d and h, and the row 68 back is the first state-load
  // row, holding words 3 and 7.
  const V one = x.konst(1);
  const V r = s1.rowInState;
  const V is_last = exec_IsZero(x, x.konst(3) - r, l + 103);
  // blockCount drops by one only on the last store row, so all four rows of a block see the same
  // count.
  const V new_count = s1.blockCount - is_last;
  const V none_left = exec_IsZero(x, new_count, l + 105);
  // No blocks left gives 48. Otherwise the last row goes on to 34 (the next block's data rounds),
  // and the other rows stay at 36.
  const V next = mux(
      x, {none_left, one - none_left}, [&] { return x.konst(48); },
      [&] { return mux(x, {is_last, one - is_last}, [&] { return x.konst(34); }, [&] { return x.konst(36); }); });
  const auto a = exec_ShaStateBits(x, add(pack(x, s4.wordBits0), pack(x, s68.wordBits0)), l + 107);
  const auto e = exec_ShaStateBits(x, add(pack(x, s4.wordBits1), pack(x, s68.wordBits1)), l + 145);
  // The sums are stored as the row's a and e bits. The next block reads these rows both as its
  // starting words (68 back) and as its working variables, and its message word is zero.
  auto next_s = next_state<X>(s1, (one - is_last) * (r + one), next, a, e, konst_bits(x, 0));
  // Set after next_state, which would otherwise copy the old count from s1.
  next_s.blockCount = new_count;
  const auto s = exec_ShaState(x, next_s, l);
  // The sum bits are written big-endian into the output state at the same word index the row read.
  exec_MemoryWrite(x, cycle, s1.stateOutAddr + x.konst(3) - r, big_endian_halves(x, a), l + 183);
  exec_MemoryWrite(x, cycle, s1.stateOutAddr + x.konst(7) - r, big_endian_halves(x, e), l + 195);
  return s;
}

}  // namespace ornix::circuit::rv32im_v2::components
