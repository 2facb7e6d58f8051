// The Mem0 arm: the loads LB, LH, LW, LBU and LHU; minors 5 to 7 are illegal. Entries: cycle
// table 0, load input 4, argument table 78 (never written), minor layouts from 86, WriteRd
// 152, next pc 167.
#pragma once

#include "circuit-rv32im/components/arms/mem_arm.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mem0_detail {

// Every offset here is added to the arm layout `l`; WriteRd at 152 and the next pc at 167 come
// after all eight minor layouts, so they sit at the same entries whichever minor runs.
inline constexpr size_t kCycleTable = 0, kInput = 4, kWriteRd = 152, kNextPc = 167;
// Each minor layout runs up to the next one: LB and LH get 9 entries (86 to 95, 95 to 104), and
// every later minor gets 8, so the last illegal minor ends at 144 + 8 = 152, which is kWriteRd.
inline constexpr size_t kLB = 86, kLH = 95, kLW = 104, kLBU = 112, kLHU = 120, kIllegal5 = 128, kIllegal6 = 136,
                        kIllegal7 = 144;
// The location text that `minor_arm` attaches to the zero fill of a minor's unused count cells.
inline constexpr const char* kFill = "Mem0(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:52)";
// Index 0 is the location of the opcode check and index 1 that of the funct3 check, the order
// `verify_inline` reads them in.
inline constexpr std::array<const char*, 2> kLwOpcodeLoc = {
    ORNIX_MEM_INLINE_OPCODE_LOC("96:19", "OpLW", "107:18", "Mem0", "55:10"),
    ORNIX_MEM_INLINE_OPCODE_LOC("97:18", "OpLW", "107:18", "Mem0", "55:10")};
// The locations of LW's two alignment checks, one for each of the two low address bits.
inline constexpr const char* kLwLow0Loc = ORNIX_MEM_INLINE_LOC("OpLW", "108:20", "Mem0", "55:10");
inline constexpr const char* kLwLow1Loc = ORNIX_MEM_INLINE_LOC("OpLW", "109:20", "Mem0", "55:10");
inline constexpr std::array<const char*, 2> kLhuOpcodeLoc = {
    ORNIX_MEM_INLINE_OPCODE_LOC("96:19", "OpLHU", "122:18", "Mem0", "57:11"),
    ORNIX_MEM_INLINE_OPCODE_LOC("97:18", "OpLHU", "122:18", "Mem0", "57:11")};
// LHU checks only the lowest address bit, since a halfword needs only 2-byte alignment.
inline constexpr const char* kLhuLow0Loc = ORNIX_MEM_INLINE_LOC("OpLHU", "123:20", "Mem0", "57:11");
// One location for each illegal minor, 5 to 7, indexed by `k` in the `illegal` lambda.
inline constexpr const char* kIllegalLoc[3] = {ORNIX_MEM_ILLEGAL_LOC("IllegalLoadOp", "40:6", "Mem0", "58:19"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalLoadOp", "40:6", "Mem0", "59:19"),
                                               ORNIX_MEM_ILLEGAL_LOC("IllegalLoadOp", "40:6", "Mem0", "60:19")};

}  // namespace mem0_detail

// The cycle table and the load input are built once and shared by all eight minors. `mux` then
// runs the minor picked by `minorOneHot`, and its two-half result goes to rd before the pc moves
// on.
template <class X>
ArmOutput<X> exec_Mem0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace mem0_detail;
  using mem_arm_detail::flat;
  using V = ValOf<X>;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  // `in` carries the decoded instruction, the split address and the loaded word that every minor
  // reads.
  const auto in = exec_MemLoadInput(x, cycle, ii, l + kInput);
  // `fill` names the count entries within the minor's layout that the minor leaves unused;
  // `minor_arm` writes 0 into them. LB leaves {7}, LH {3, 5, 7} and LBU {4, 6}.
  const auto component = [&](auto op, size_t entry, FillList fill) {
    return minor_arm(x, kFill, l + entry, fill, [op](Layout m) { return flat(op(m)); });
  };
  // LW is built here with no component and ignores its layout, so it uses none of the shared pairs
  // and fills `kAllPairs`. It checks opcode 0x03 and funct3 2, requires both low address bits to
  // be 0, and returns the loaded word unchanged.
  const auto lw = [&](Layout) {
    mem_arm_detail::verify_inline(x, in.decoded, 0x03, 2, kLwOpcodeLoc);
    x.eqz(in.addr.low0, kLwLow0Loc);
    x.eqz(in.addr.low1, kLwLow1Loc);
    return in.data;
  };
  // LHU checks opcode 0x03 and funct3 5 and requires `low0` to be 0. `addressed_half` supplies the
  // selected half, and the high half is the constant 0.
  const auto lhu = [&](Layout) {
    mem_arm_detail::verify_inline(x, in.decoded, 0x03, 5, kLhuOpcodeLoc);
    x.eqz(in.addr.low0, kLhuLow0Loc);
    return ValU32Struct<V>{mem_detail::addressed_half(x, in), x.konst(0)};
  };
  // An illegal minor raises `illegal_minor` at its own location and returns a zero word. It has no
  // component, so all four shared pairs are zero-filled.
  const auto illegal = [&](size_t k, size_t entry) {
    return component(
        [&, k](Layout) {
          illegal_minor(x, kIllegalLoc[k]);
          return ValU32Struct<V>{x.konst(0), x.konst(0)};
        },
        entry, mem_arm_detail::kAllPairs);
  };
  // The argument order gives the minor number: LB 0, LH 1, LW 2, LBU 3, LHU 4, and illegal 5 to 7.
  const auto r = mux(x, ii.minorOneHot, component([&](Layout m) { return exec_OpLB(x, in, m); }, kLB, {7}),
                     component([&](Layout m) { return exec_OpLH(x, in, m); }, kLH, {3, 5, 7}),
                     component(lw, kLW, mem_arm_detail::kAllPairs),
                     component([&](Layout m) { return exec_OpLBU(x, in, m); }, kLBU, {4, 6}),
                     component(lhu, kLHU, mem_arm_detail::kAllPairs), illegal(0, kIllegal5), illegal(1, kIllegal6),
                     illegal(2, kIllegal7));
  // The rd write happens after the `mux`, so it takes the selected minor's value from `r`.
  exec_WriteRd(x, cycle, x.konst(1), {r[0], r[1]}, ii, in.decoded, l + kWriteRd);
  return instruction_output(x, next_pc(x, ii, l + kNextPc), ii);
}

}  // namespace ornix::circuit::rv32im_v2::components
