// What the instruction components receive from their group step, and the opcode checks
// that open every instruction component.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/components/decoder.h"
#include "circuit-rv32im/components/u32.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
struct InstInputStruct {
  V minor;
  ValU32Struct<V> pc;
  V state;
  V mode;
  std::array<V, 8> minorOneHot;
};

// Misc and Mul groups: the operands already read from the register file.
template <class V>
struct RegInputStruct {
  InstInputStruct<V> ii;
  DecoderStruct<V> decoded;
  ValU32Struct<V> rs1Value;
  ValU32Struct<V> rs2Value;
};

template <class V>
struct LoadInputStruct {
  InstInputStruct<V> ii;
  DecoderStruct<V> decoded;
  AddrDecomposeBitsStruct<V> addr;
  ValU32Struct<V> data;  // the memory word at the word address
};

template <class V>
struct StoreInputStruct {
  DecoderStruct<V> decoded;
  ValU32Struct<V> rs2Value;
  AddrDecomposeBitsStruct<V> addr;
  ValU32Struct<V> data;  // the word now in memory at the word address
};

// Compare and branch result; rdValue and newPc are not normalized.
template <class V>
struct InstResult {
  V writeRd;
  ValU32Struct<V> rdValue;
  ValU32Struct<V> newPc;
};

// An instruction's encoding and the location texts of its opcode checks, which name the
// check's line in inst.qal and the component's call site.
#define ORNIX_OPCODE_LOC(CHECK, LINE, OP, SITE)                                         \
  "loc(callsite( " CHECK " ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at  " OP \
  " ( qalgen/circuit/rv32im/v2/dsl/" SITE ")))"
#define ORNIX_OPCODE_F3(NAME, SITE, OPCODE, FUNCT3)                                                       \
  struct NAME##Encoding {                                                                                 \
    static constexpr uint32_t kOpcode = OPCODE, kFunct3 = FUNCT3, kFunct7 = 0;                            \
    static constexpr bool kChecksFunct7 = false;                                                          \
    static constexpr const char* kLoc[3] = {ORNIX_OPCODE_LOC("VerifyOpcodeF3", "96:19", #NAME, SITE),     \
                                            ORNIX_OPCODE_LOC("VerifyOpcodeF3", "97:18", #NAME, SITE), ""}; \
  }
#define ORNIX_OPCODE_F3F7(NAME, SITE, OPCODE, FUNCT3, FUNCT7)                                 \
  struct NAME##Encoding {                                                                     \
    static constexpr uint32_t kOpcode = OPCODE, kFunct3 = FUNCT3, kFunct7 = FUNCT7;           \
    static constexpr bool kChecksFunct7 = true;                                               \
    static constexpr const char* kLoc[3] = {                                                  \
        ORNIX_OPCODE_LOC("VerifyOpcodeF3F7", "102:19", #NAME, SITE),                          \
        ORNIX_OPCODE_LOC("VerifyOpcodeF3F7", "103:18", #NAME, SITE),                          \
        ORNIX_OPCODE_LOC("VerifyOpcodeF3F7", "104:18", #NAME, SITE)};                         \
  }

ORNIX_OPCODE_F3F7(OpSLT, "inst_misc.qal :115:20", 0x33, 2, 0);
ORNIX_OPCODE_F3F7(OpSLTU, "inst_misc.qal :121:20", 0x33, 3, 0);
ORNIX_OPCODE_F3(OpSLTI, "inst_misc.qal :147:18", 0x13, 2);
ORNIX_OPCODE_F3(OpSLTIU, "inst_misc.qal :153:18", 0x13, 3);
ORNIX_OPCODE_F3(OpBEQ, "inst_misc.qal :159:18", 0x63, 0);
ORNIX_OPCODE_F3(OpBNE, "inst_misc.qal :165:18", 0x63, 1);
ORNIX_OPCODE_F3(OpBLT, "inst_misc.qal :171:18", 0x63, 4);
ORNIX_OPCODE_F3(OpBGE, "inst_misc.qal :177:18", 0x63, 5);
ORNIX_OPCODE_F3(OpBLTU, "inst_misc.qal :183:18", 0x63, 6);
ORNIX_OPCODE_F3(OpBGEU, "inst_misc.qal :189:18", 0x63, 7);
ORNIX_OPCODE_F3F7(OpSLL, "inst_mul.qal :49:20", 0x33, 1, 0);
ORNIX_OPCODE_F3F7(OpSLLI, "inst_mul.qal :56:20", 0x13, 1, 0);
ORNIX_OPCODE_F3F7(OpMUL, "inst_mul.qal :63:20", 0x33, 0, 1);
ORNIX_OPCODE_F3F7(OpMULH, "inst_mul.qal :69:20", 0x33, 1, 1);
ORNIX_OPCODE_F3F7(OpMULHSU, "inst_mul.qal :75:20", 0x33, 2, 1);
ORNIX_OPCODE_F3F7(OpMULHU, "inst_mul.qal :81:20", 0x33, 3, 1);
ORNIX_OPCODE_F3(OpLB, "inst_mem.qal :86:18", 0x03, 0);
ORNIX_OPCODE_F3(OpLH, "inst_mem.qal :97:18", 0x03, 1);
ORNIX_OPCODE_F3(OpLBU, "inst_mem.qal :114:18", 0x03, 4);
ORNIX_OPCODE_F3(OpSB, "inst_mem.qal :129:18", 0x23, 0);

#undef ORNIX_OPCODE_F3
#undef ORNIX_OPCODE_F3F7
#undef ORNIX_OPCODE_LOC

// Opcode, then funct3, then (where the encoding has one) funct7.
template <class Encoding, class X>
void verify_opcode(X& x, const DecoderStruct<ValOf<X>>& d) {
  x.eqz(d.opcode - x.konst(Encoding::kOpcode), Encoding::kLoc[0]);
  x.eqz(d.funct3 - x.konst(Encoding::kFunct3), Encoding::kLoc[1]);
  if constexpr (Encoding::kChecksFunct7) x.eqz(d.funct7 - x.konst(Encoding::kFunct7), Encoding::kLoc[2]);
}

}  // namespace ornix::circuit::rv32im_v2::components
