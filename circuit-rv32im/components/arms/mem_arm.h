// What the load and store arms share: the location texts of their inline minors and illegal
// minors, and the zero fill of their four shared lookup pairs.
#pragma once

#include <array>

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/inst_mem.h"

#define ORNIX_MEM_INLINE_OPCODE_LOC(LINE, OP, SITE, ARM, AT)                                              \
  "loc(callsite( VerifyOpcodeF3 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at callsite( " OP      \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" SITE ") at  " ARM " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" AT \
  "))))"
#define ORNIX_MEM_INLINE_LOC(OP, SITE, ARM, AT)                                                           \
  "loc(callsite( " OP " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" SITE ") at  " ARM                  \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" AT ")))"
#define ORNIX_MEM_ILLEGAL_LOC(OP, SITE, ARM, AT)                                                          \
  "loc(callsite( " OP " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" SITE ") at  " ARM                  \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :" AT ")))"

namespace ornix::circuit::rv32im_v2::components {

namespace mem_arm_detail {

// The count entries of the four shared pairs within a minor layout that uses none of them.
inline const FillList kAllPairs = {0, 2, 4, 6};

// An inline memory instruction's opcode and funct3 checks.
template <class X>
void verify_inline(X& x, const DecoderStruct<ValOf<X>>& d, uint32_t opcode, uint32_t funct3,
                   const std::array<const char*, 2>& loc) {
  x.eqz(d.opcode - x.konst(opcode), loc[0]);
  x.eqz(d.funct3 - x.konst(funct3), loc[1]);
}

template <class V>
std::array<V, 2> flat(const ValU32Struct<V>& w) {
  return {w.low, w.high};
}

}  // namespace mem_arm_detail

}  // namespace ornix::circuit::rv32im_v2::components
