// The Mem1 arm: the stores SB, SH and SW; minors 3 to 7 are illegal. Entries: cycle table 0,
// store input 4, argument table 145 (never written), minor layouts from 153, the memory write
// 217, next pc 229.
#pragma once

#include "circuit-rv32im/components/arms/mem_arm.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mem1_detail {

// Offsets are relative to `l`. The memory write at 217 and the next pc at 229 follow every minor
// layout, so they are shared by all minors.
inline constexpr size_t kCycleTable = 0, kInput = 4, kMemoryWrite = 217, kNextPc = 229;
// SB, SH and SW each take 8 entries. The five illegal minors step by `kMinorEntries` from 177, so
// the last starts at 177 + 8 * 4 = 209 and ends at 217, which is kMemoryWrite.
inline constexpr size_t kSB = 153, kSH = 161, kSW = 169, kIllegal3 = 177;
inline constexpr size_t kMinorEntries = 8;
// The location text that `minor_arm` uses when it zero-fills a minor's unused count cells.
inline constexpr const char* kFill = "Mem1(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:70)";
// Index 0 is the location of SH's opcode check and index 1 that of its funct3 check.
inline constexpr std::array<const char*, 2> kShOpcodeLoc = {
    ORNIX_MEM_INLINE_OPCODE_LOC("96:19", "OpSH", "147:18", "Mem1", "72:10"),
    ORNIX_MEM_INLINE_OPCODE_LOC("97:18", "OpSH", "147:18", "Mem1", "72:10")};
inline constexpr const char* kShLow0Loc = ORNIX_MEM_INLINE_LOC("OpSH", "148:20", "Mem1", "72:10");
inline constexpr std::array<const char*, 2> kSwOpcodeLoc = {
    ORNIX_MEM_INLINE_OPCODE_LOC("96:19", "OpSW", "159:18", "Mem1", "73:10"),
    ORNIX_MEM_INLINE_OPCODE_LOC("97:18", "OpSW", "159:18", "Mem1", "73:10")};
// SW needs both low address bits to be 0, so it has one location for each bit check.
inline constexpr const char* kSwLow0Loc = ORNIX_MEM_INLINE_LOC("OpSW", "160:20", "Mem1", "73:10");
inline constexpr const char* kSwLow1Loc = ORNIX_MEM_INLINE_LOC("OpSW", "161:20", "Mem1", "73:10");
// One location for each illegal minor, 3 to 7, indexed by `k`.
inline constexpr const char* kIllegalLoc[5] = {ORNIX_MEM_ILLEGAL_LOC("IllegalStoreOp", "45:6", "Mem1", "74:20"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalStoreOp", "45:6", "Mem1", "75:20"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalStoreOp", "45:6", "Mem1", "76:20"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalStoreOp", "45:6", "Mem1", "77:20"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalStoreOp", "45:6", "Mem1", "78:20")};

}  // namespace mem1_detail

// Every minor yields the two 16-bit halves of the word to store, and a single memory write after
// the `mux` stores them.
template <class X>
ArmOutput<X> exec_Mem1(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace mem1_detail;
  using mem_arm_detail::flat;
  using V = ValOf<X>;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  // `in` carries the decoded instruction, the split address, rs2's value and the word already in
  // memory (`data`).
  const auto in = exec_MemStoreInput(x, cycle, ii, l + kInput);
  const V one = x.konst(1);
  // SH checks opcode 0x23 and funct3 1 and requires `low0` to be 0. Bit `b1` then chooses which
  // half of the old word is replaced by rs2's low half. With b1 = 0 the result is {rs2.low,
  // data.high}, and with b1 = 1 it is {data.low, rs2.low}. The blend selects like this only when
  // `b1` is 0 or 1.
  const auto sh = [&](Layout) {
    mem_arm_detail::verify_inline(x, in.decoded, 0x23, 1, kShOpcodeLoc);
    x.eqz(in.addr.low0, kShLow0Loc);
    const V b1 = in.addr.low1;
    return std::array<V, 2>{(one - b1) * in.rs2Value.low + b1 * in.data.low,
                            (one - b1) * in.data.high + b1 * in.rs2Value.low};
  };
  // SW checks opcode 0x23 and funct3 2, requires both low address bits to be 0, and stores rs2's
  // value whole.
  const auto sw = [&](Layout) {
    mem_arm_detail::verify_inline(x, in.decoded, 0x23, 2, kSwOpcodeLoc);
    x.eqz(in.addr.low0, kSwLow0Loc);
    x.eqz(in.addr.low1, kSwLow1Loc);
    return flat(in.rs2Value);
  };
  // Illegal minor `k` (minor 3 + k) sits at 177 + 8k. It raises `illegal_minor` and hands a zero
  // word to the shared memory write.
  const auto illegal = [&](size_t k) {
    return minor_arm(
        x, kFill, l + kIllegal3 + kMinorEntries * k, mem_arm_detail::kAllPairs, [&, k](Layout) {
          illegal_minor(x, kIllegalLoc[k]);
          return std::array<V, 2>{x.konst(0), x.konst(0)};
        });
  };
  // The minor order is SB, SH, SW, then the illegal minors. SB's component uses every shared pair,
  // so its fill list is empty; SH and SW are inline, use none of the pairs, and fill all four.
  const auto w = mux(x, ii.minorOneHot, minor_arm(x, kFill, l + kSB, {}, [&](Layout m) { return flat(exec_OpSB(x, in, m)); }),
                     minor_arm(x, kFill, l + kSH, mem_arm_detail::kAllPairs, sh),
                     minor_arm(x, kFill, l + kSW, mem_arm_detail::kAllPairs, sw), illegal(0), illegal(1), illegal(2),
                     illegal(3), illegal(4));
  exec_MemoryWriteWord(x, cycle, ValU32Struct<V>{w[0], w[1]}, l + kMemoryWrite, in);
  return instruction_output(x, next_pc(x, ii, l + kNextPc), ii);
}

}  // namespace ornix::circuit::rv32im_v2::components
