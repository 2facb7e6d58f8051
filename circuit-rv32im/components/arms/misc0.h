// The Misc0 arm: ADD, SUB, XOR, OR, AND, SLT, SLTU and ADDI.
#pragma once

#include "circuit-rv32im/components/arms/misc_arm.h"
#include "circuit-rv32im/components/bitwise.h"
#include "circuit-rv32im/components/inst_misc.h"

namespace ornix::circuit::rv32im_v2::components {

namespace misc0_detail {

// Builds the location text of a check as three nested call sites: the check itself, the opcode's
// entry and its call from Misc0.
#define ORNIX_MISC0_LOC(CHECK, LINE, OP, SITE, AT)                                                      \
  "loc(callsite( " CHECK " ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at callsite( " OP         \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :" SITE ") at  Misc0 ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :" AT \
  "))))"
// ADD and SUB share opcode 0x33 and funct3 0 and differ only in `kFunct7` (0 against 32). The
// funct7 check enabled by `kChecksFunct7` is therefore what tells them apart.
struct OpADDEncoding {
  static constexpr uint32_t kOpcode = 0x33, kFunct3 = 0, kFunct7 = 0;
  static constexpr bool kChecksFunct7 = true;
  static constexpr const char* kLoc[3] = {ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "102:19", "OpADD", "90:20", "33:28"),
                                          ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "103:18", "OpADD", "90:20", "33:28"),
                                          ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "104:18", "OpADD", "90:20", "33:28")};
};
struct OpSUBEncoding {
  static constexpr uint32_t kOpcode = 0x33, kFunct3 = 0, kFunct7 = 32;
  static constexpr bool kChecksFunct7 = true;
  static constexpr const char* kLoc[3] = {ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "102:19", "OpSUB", "95:20", "34:28"),
                                          ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "103:18", "OpSUB", "95:20", "34:28"),
                                          ORNIX_MISC0_LOC("VerifyOpcodeF3F7", "104:18", "OpSUB", "95:20", "34:28")};
};
// ADDI turns off the funct7 check, so it has only two locations, and its third is left empty.
struct OpADDIEncoding {
  static constexpr uint32_t kOpcode = 0x13, kFunct3 = 0, kFunct7 = 0;
  static constexpr bool kChecksFunct7 = false;
  static constexpr const char* kLoc[3] = {ORNIX_MISC0_LOC("VerifyOpcodeF3", "96:19", "OpADDI", "127:18", "40:29"),
                                          ORNIX_MISC0_LOC("VerifyOpcodeF3", "97:18", "OpADDI", "127:18", "40:29"), ""};
};
#undef ORNIX_MISC0_LOC

// The location text for zero-filling a minor's unused count cells.
inline constexpr const char* kFill = "Misc0(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:32)";

// First entries of the minor layouts within the arm.
inline constexpr size_t kADD = 156, kSUB = 166, kXOR = 176, kOR = 250, kAND = 324, kSLT = 398, kSLTU = 415,
                        kADDI = 427;

}  // namespace misc0_detail

// The register input is read once and shared by all eight minors. ADD, SUB and ADDI are built
// inline from `add_halves` or `difference_plus_2_32`, while the other five call components.
// `misc_arm` runs the minor chosen by `minorOneHot`.
template <class X>
ArmOutput<X> exec_Misc0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace misc0_detail;
  using In = RegInputStruct<ValOf<X>>;
  const In in = misc_input(x, cycle, ii, l);
  // Each inline minor passes the rd value first and the next pc second to `write_result`; here the
  // next pc is pc + 4.
  const auto add = [&](const In& i, Layout) {
    verify_opcode<OpADDEncoding>(x, i.decoded);
    return write_result(x, add_halves(i.rs1Value, i.rs2Value), pc_plus4(x, i));
  };
  const auto sub = [&](const In& i, Layout) {
    verify_opcode<OpSUBEncoding>(x, i.decoded);
    return write_result(x, difference_plus_2_32(x, i.rs1Value, i.rs2Value), pc_plus4(x, i));
  };
  // ADDI adds the I-type immediate in place of rs2.
  const auto addi = [&](const In& i, Layout) {
    verify_opcode<OpADDIEncoding>(x, i.decoded);
    return write_result(x, add_halves(i.rs1Value, i.decoded.immI), pc_plus4(x, i));
  };
  // The fill lists follow each minor's own layout. Inline minors leave all five pairs at 0 to 8
  // unused. The bitwise components fill from 64 on, SLTU fills 6 to 10, and SLT fills nothing.
  return misc_arm(
      x, cycle, ii, l, in, misc_minor(x, in, l, kADD, kFill, {0, 2, 4, 6, 8}, add),
      misc_minor(x, in, l, kSUB, kFill, {0, 2, 4, 6, 8}, sub),
      misc_minor(x, in, l, kXOR, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpXOR(x, i, m); }),
      misc_minor(x, in, l, kOR, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpOR(x, i, m); }),
      misc_minor(x, in, l, kAND, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpAND(x, i, m); }),
      misc_minor(x, in, l, kSLT, kFill, {}, [&](const In& i, Layout m) { return exec_OpSLT(x, i, m); }),
      misc_minor(x, in, l, kSLTU, kFill, {6, 8, 10}, [&](const In& i, Layout m) { return exec_OpSLTU(x, i, m); }),
      misc_minor(x, in, l, kADDI, kFill, {0, 2, 4, 6, 8}, addi));
}

}  // namespace ornix::circuit::rv32im_v2::components
