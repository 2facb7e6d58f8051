// The Misc2 arm: BGE, BLTU, BGEU, JAL, JALR, LUI, AUIPC and ECALL.
#pragma once

#include "circuit-rv32im/components/arms/misc_arm.h"
#include "circuit-rv32im/components/inst_misc.h"

namespace ornix::circuit::rv32im_v2::components {

namespace misc2_detail {

// Builds a check's location as nested call sites within Misc2.
#define ORNIX_MISC2_LOC(CHECK, LINE, OP, SITE, AT)                                                      \
  "loc(callsite( " CHECK " ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at callsite( " OP         \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :" SITE ") at  Misc2 ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :" AT \
  "))))"
// JAL, LUI and AUIPC check only the opcode, so each has a single location.
inline constexpr const char* kJalLoc = ORNIX_MISC2_LOC("VerifyOpcode", "91:19", "OpJAL", "195:16", "68:28");
inline constexpr const char* kLuiLoc = ORNIX_MISC2_LOC("VerifyOpcode", "91:19", "OpLUI", "209:16", "70:28");
inline constexpr const char* kAuipcLoc = ORNIX_MISC2_LOC("VerifyOpcode", "91:19", "OpAUIPC", "214:16", "71:30");
// JALR checks opcode 0x67 and funct3 0, but not funct7, so its third location is empty.
struct OpJALREncoding {
  static constexpr uint32_t kOpcode = 0x67, kFunct3 = 0, kFunct7 = 0;
  static constexpr bool kChecksFunct7 = false;
  static constexpr const char* kLoc[3] = {ORNIX_MISC2_LOC("VerifyOpcodeF3", "96:19", "OpJALR", "202:18", "69:29"),
                                          ORNIX_MISC2_LOC("VerifyOpcodeF3", "97:18", "OpJALR", "202:18", "69:29"), ""};
};
// ECALL checks all three fields: opcode 0x73, funct3 0 and funct7 0.
struct OpECALLEncoding {
  static constexpr uint32_t kOpcode = 0x73, kFunct3 = 0, kFunct7 = 0;
  static constexpr bool kChecksFunct7 = true;
  static constexpr const char* kLoc[3] = {
      ORNIX_MISC2_LOC("VerifyOpcodeF3F7", "102:19", "OpECALL", "220:20", "72:30"),
      ORNIX_MISC2_LOC("VerifyOpcodeF3F7", "103:18", "OpECALL", "220:20", "72:30"),
      ORNIX_MISC2_LOC("VerifyOpcodeF3F7", "104:18", "OpECALL", "220:20", "72:30")};
};
#undef ORNIX_MISC2_LOC

inline constexpr const char* kFill = "Misc2(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:64)";
// BGE takes 17 entries and BLTU and BGEU 12 each. JAL through ECALL are 10 apart: 197, 207, 217,
// 227 and 237.
inline constexpr size_t kBGE = 156, kBLTU = 173, kBGEU = 185, kJAL = 197, kJALR = 207, kLUI = 217, kAUIPC = 227,
                        kECALL = 237;

}  // namespace misc2_detail

// BGE, BLTU and BGEU call components, while JAL, JALR, LUI, AUIPC and ECALL are built inline from
// the shared input. `misc_arm` selects among them by minor.
template <class X>
ArmOutput<X> exec_Misc2(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace misc2_detail;
  using In = RegInputStruct<ValOf<X>>;
  using V = ValOf<X>;
  const In in = misc_input(x, cycle, ii, l);
  // JAL writes pc + 4 to rd and jumps to pc + immJ.
  const auto jal = [&](const In& i, Layout) {
    x.eqz(i.decoded.opcode - x.konst(0x6F), kJalLoc);
    return write_result(x, pc_plus4(x, i), add_halves(i.ii.pc, i.decoded.immJ));
  };
  // JALR writes pc + 4 to rd and jumps to rs1 + immI.
  const auto jalr = [&](const In& i, Layout) {
    verify_opcode<OpJALREncoding>(x, i.decoded);
    return write_result(x, pc_plus4(x, i), add_halves(i.rs1Value, i.decoded.immI));
  };
  // LUI writes the U-type immediate to rd and moves the pc on by 4.
  const auto lui = [&](const In& i, Layout) {
    x.eqz(i.decoded.opcode - x.konst(0x37), kLuiLoc);
    return write_result(x, i.decoded.immU, pc_plus4(x, i));
  };
  // AUIPC writes pc + immU to rd and moves the pc on by 4.
  const auto auipc = [&](const In& i, Layout) {
    x.eqz(i.decoded.opcode - x.konst(0x17), kAuipcLoc);
    return write_result(x, add_halves(i.ii.pc, i.decoded.immU), pc_plus4(x, i));
  };
  // ECALL writes 0 to rd, and its result keeps the ECALL's own pc as the next pc instead of adding
  // 4.
  const auto ecall = [&](const In& i, Layout) {
    verify_opcode<OpECALLEncoding>(x, i.decoded);
    const V zero = x.konst(0);
    return InstResult<V>{zero, {zero, zero}, i.ii.pc};
  };
  // The inline minors use none of the five shared pairs, so they zero-fill all of them.
  const FillList kAllSlots = {0, 2, 4, 6, 8};
  return misc_arm(
      x, cycle, ii, l, in, misc_minor(x, in, l, kBGE, kFill, {}, [&](const In& i, Layout m) { return exec_OpBGE(x, i, m); }),
      misc_minor(x, in, l, kBLTU, kFill, {6, 8, 10}, [&](const In& i, Layout m) { return exec_OpBLTU(x, i, m); }),
      misc_minor(x, in, l, kBGEU, kFill, {6, 8, 10}, [&](const In& i, Layout m) { return exec_OpBGEU(x, i, m); }),
      misc_minor(x, in, l, kJAL, kFill, kAllSlots, jal), misc_minor(x, in, l, kJALR, kFill, kAllSlots, jalr),
      misc_minor(x, in, l, kLUI, kFill, kAllSlots, lui), misc_minor(x, in, l, kAUIPC, kFill, kAllSlots, auipc),
      misc_minor(x, in, l, kECALL, kFill, kAllSlots, ecall));
}

}  // namespace ornix::circuit::rv32im_v2::components
