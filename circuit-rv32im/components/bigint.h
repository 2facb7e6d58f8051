// The big-integer accelerator: the ecall that starts a program, the reads and writes of 16
// bytes of guest memory, and one program instruction per step cycle.
#pragma once

#include <array>

#include "circuit-rv32im/components/accel_state.h"
#include "circuit-rv32im/components/bigint_state.h"
#include "circuit-rv32im/components/memory.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/split_word.h"

namespace ornix::circuit::rv32im_v2::components {

// Fields of the state record.
namespace bigint_field {
// These are the indices of the fields in the 22-cell record. kData to kData+15 hold the sixteen
// bytes, so kNextState = 5 + 16 = 21.
inline constexpr size_t kIsEcall = 0, kMode = 1, kPc = 2, kPolyOp = 3, kCoeff = 4, kData = 5, kNextState = 21;
}

// This is the state number of a step cycle. Each step sets it again as the next state unless the
// program ends, in which case the next state is 48.
inline constexpr uint32_t kBigIntStepState = 41;

namespace bigint_detail {

// Fills the record field by field. is_ecall is a constant that only exec_BigIntEcall sets to 1.
template <class X>
BigIntStateStruct<ValOf<X>> state(X& x, uint32_t is_ecall, const ValOf<X>& mode, const ValOf<X>& pc,
                                  const ValOf<X>& op, const ValOf<X>& coeff, const std::array<ValOf<X>, 16>& data,
                                  const ValOf<X>& next) {
  using namespace bigint_field;
  BigIntStateStruct<ValOf<X>> s;
  s[kIsEcall] = x.konst(is_ecall);
  s[kMode] = mode;
  s[kPc] = pc;
  s[kPolyOp] = op;
  s[kCoeff] = coeff;
  // The sixteen data bytes go to fields 5 to 20.
  for (size_t i = 0; i < 16; ++i) s[kData + i] = data[i];
  s[kNextState] = next;
  return s;
}

}  // namespace bigint_detail

// Entries 0..21 the state, 22..33 the read of x5, 34..45 the read of x7.
template <class X>
BigIntStateStruct<ValOf<X>> exec_BigIntEcall(X& x, const ValOf<X>& cycle, Layout l) {
  // x5 is read at entry 22. Its high half must be zero, and its low half becomes the mode.
  const auto x5 = exec_MemoryRead(x, cycle, x.konst(kMachineRegBase + 5), l + 22).data;
  x.eqz(x5.high, "BigIntEcall(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:42)");
  // x7 holds the program's start. It is stored minus one because exec_BigIntStep adds one before
  // its read, so the first step reads the instruction at x7 itself.
  const ValOf<X> program = exec_MemoryReadReg(x, cycle, x.konst(7), l + 34);
  // A new program starts with zero data, op and coefficient, and its next state is the step.
  std::array<ValOf<X>, 16> zeros;
  zeros.fill(x.konst(0));
  return exec_BigIntState(
      x, bigint_detail::state(x, 1, x5.low, program - x.konst(1), x.konst(0), x.konst(0), zeros, x.konst(kBigIntStepState)),
      l);
}

// The 16 bytes of the four words at a word-aligned byte address, least significant first.
template <class X>
std::array<ValOf<X>, 16> exec_BigIntReadWord(X& x, const ValOf<X>& cycle, const ValU32Struct<ValOf<X>>& addr,
                                             const ValOf<X>& mode, Layout l) {
  // exec_BigIntAddr at entry 0 gives the word address w. Each of the four words then takes 20
  // entries from entry 10: word 2 splits at l+50 and reads at l+58.
  const ValOf<X> w = exec_BigIntAddr(x, addr, mode, l).addr;
  std::array<ValOf<X>, 16> out;
  for (uint32_t i = 0; i < 4; ++i) {
    const Layout word = l + 10 + 20 * i;
    const auto data = exec_MemoryRead(x, cycle, w + x.konst(i), word + 8).data;
    const auto bytes = exec_BigIntSplitWord(x, data, word);
    // Byte j of word i lands at out[4i+j], so the bytes run least significant first across all
    // four words.
    for (size_t j = 0; j < 4; ++j) out[4 * i + j] = bytes[j];
  }
  return out;
}

// Writes the cycle's 16 witness bytes as four words.
template <class X>
std::array<ValOf<X>, 16> exec_BigIntWriteBytes(X& x, const ValOf<X>& cycle, const ValU32Struct<ValOf<X>>& addr,
                                               const ValOf<X>& mode, Layout l) {
  // The address component sits at entry 32, after the witness bytes at entry 0.
  const ValOf<X> w = exec_BigIntAddr(x, addr, mode, l + 32).addr;
  const auto b = exec_BigIntWitnessBytes(x, l);
  const ValOf<X> k256 = x.konst(256);
  // Pairs of bytes form the 16-bit halves, for example bytes 0x34 and 0x12 give the half 0x34 +
  // 256 * 0x12 = 0x1234. Word i is written at entry 42 + 12i.
  for (uint32_t i = 0; i < 4; ++i)
    exec_MemoryWrite(x, cycle, w + x.konst(i), {b[4 * i] + k256 * b[4 * i + 1], b[4 * i + 2] + k256 * b[4 * i + 3]},
                     l + 42 + 12 * i);
  return b;
}

// Entries of the step's layout.
namespace bigint_step {
// These are the step's entry offsets. The read, write and witness arms start at 153, 243 and 333,
// 90 entries apart for the first two.
inline constexpr size_t kInstRead = 22, kSplit = 34, kOp = 38, kMemOp = 39, kRegBits = 40, kCoeffBits = 45,
                        kBaseRead = 48, kAddr = 60, kSelect = 66, kShared = 69, kReadArm = 153, kWriteArm = 243,
                        kWitnessArm = 333, kZeroList = 365, kEnd = 417, kSize = 419;
// Count entries of the zero list: two 16-bit lookups, eight memory entries, four cycle lookups.
inline constexpr std::array<size_t, 14> kZeroCounts = {0, 2, 4, 9, 14, 19, 24, 29, 34, 39, 44, 46, 48, 50};
}  // namespace bigint_step

// One program instruction: offset (bits 0..15), base register (16..20), coefficient (21..23),
// operation (24..27, 0 ends the program after the first step), memory operation (28..31).
template <class X>
BigIntStateStruct<ValOf<X>> exec_BigIntStep(X& x, const ValOf<X>& cycle, const BigIntStateStruct<ValOf<X>>& s,
                                            Layout l) {
  using V = ValOf<X>;
  using namespace bigint_step;
  const V one = x.konst(1);
  // Each step reads the instruction at the previous pc plus one.
  const V pc = s[bigint_field::kPc] + one;
  x.log("pc", {pc});
  const auto inst = exec_MemoryRead(x, cycle, pc, l + kInstRead).data;
  // hb[1] is bits 24 to 31 of the instruction and hb[0] is bits 16 to 23.
  const auto hb = exec_SplitWord(x, inst.high, l + kSplit);
  // The hint only guides the witness in choosing op and mem_op. The check two lines down ties them
  // to the byte: 16 * mem_op + op = hb[1].
  const uint32_t b3 = canonical(x.hint(hb[1]));
  const V op = exec_NondetReg(x, Fp(b3 & 15), l + kOp);
  const V mem_op = exec_NondetReg(x, Fp(b3 >> 4), l + kMemOp);
  x.eqz(x.konst(16) * mem_op + op - hb[1], "BigIntStep(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:126)");
  const Fp b2 = x.hint(hb[0]);
  V reg = x.konst(0), coeff = x.konst(0);
  // Bits 0 to 4 of hb[0] form the base register and bits 5 to 7 the coefficient. For example,
  // hb[0] = 69 gives reg 5 and coeff 2, and 32 * 2 + 5 = 69 passes the check.
  for (unsigned i = 0; i < 5; ++i) reg = reg + x.konst(1u << i) * exec_NondetBitReg(x, bit_of(b2, i), l + kRegBits + i);
  for (unsigned i = 0; i < 3; ++i)
    coeff = coeff + x.konst(1u << i) * exec_NondetBitReg(x, bit_of(b2, 5 + i), l + kCoeffBits + i);
  x.eqz(x.konst(32) * coeff + reg - hb[0], "BigIntStep(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:133)");
  const auto base = exec_MemoryRead(x, cycle, x.konst(kMachineRegBase) + reg, l + kBaseRead).data;
  // The address is the base register plus 16 times the offset in inst.low. An offset of 3 adds 48,
  // and the normalization carries into the high half.
  const auto addr = exec_NormalizeU32(x, {x.konst(16) * inst.low + base.low, base.high}, l + kAddr).value;
  // mem_op picks one of three arms: 0 reads, 1 writes witness bytes, 2 takes witness bytes without
  // touching memory.
  const auto sel = exec_OneHot<3>(x, mem_op, l + kSelect);
  const V mode = s[bigint_field::kMode];
  const auto data = mux(
      x, sel, [&] { return exec_BigIntReadWord(x, cycle, addr, mode, l + kReadArm); },
      [&] { return exec_BigIntWriteBytes(x, cycle, addr, mode, l + kWriteArm); },
      [&] {
        const auto b = exec_BigIntWitnessBytes(x, l + kWitnessArm);
        // The witness arm uses no memory or lookups, so it zeroes each count entry of the zero
        // list that the other arms fill.
        for (size_t k : kZeroCounts)
          exec_ZeroCount(x, "BigIntStep(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:144)", l + kZeroList + k);
        return b;
      });
  // s is the previous record. Its ecall flag is 1 only on the first step, so op 0 ends the program
  // on any later step but not on the first.
  const V end = exec_IsZero(x, op, l + kEnd) * (one - s[bigint_field::kIsEcall]);
  // end selects state 48; otherwise the step repeats at state 41.
  const V next = mux(
      x, {end, one - end}, [&] { return x.konst(48); }, [&] { return x.konst(kBigIntStepState); });
  // The new record is never an ecall. It keeps the mode and stores this step's pc, op, coefficient
  // and bytes.
  return exec_BigIntState(x, bigint_detail::state(x, 0, mode, pc, op, coeff, data, next), l);
}

}  // namespace ornix::circuit::rv32im_v2::components
