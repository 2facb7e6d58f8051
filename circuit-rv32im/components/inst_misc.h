// Compare and branch instructions of the Misc groups.
#pragma once

#include "circuit-rv32im/components/inst_input.h"

namespace ornix::circuit::rv32im_v2::components {

namespace misc_detail {

// Writes rd with the 0/1 result c in the low half and 0 in the high half, and moves on to pc + 4,
// adding 4 only to the low half.
template <class X>
InstResult<ValOf<X>> compare_result(X& x, const RegInputStruct<ValOf<X>>& in, const ValOf<X>& c) {
  const ValOf<X> zero = x.konst(0);
  return {x.konst(1), {c, zero}, {in.ii.pc.low + x.konst(4), in.ii.pc.high}};
}

// Branches never write rd. The new pc is pc + immB when taken, else pc + 4, each half summed on
// its own.
template <class X>
InstResult<ValOf<X>> branch_result(X& x, const RegInputStruct<ValOf<X>>& in, const ValOf<X>& taken) {
  const ValOf<X> zero = x.konst(0), one = x.konst(1);
  const auto& pc = in.ii.pc;
  const auto& imm = in.decoded.immB;
  return {zero,
          {zero, zero},
          {taken * (pc.low + imm.low) + (one - taken) * (pc.low + x.konst(4)),
           taken * (pc.high + imm.high) + (one - taken) * pc.high}};
}

}  // namespace misc_detail

// OTHER names a member of `in`, so the immediate forms compare rs1 with decoded.immI instead of
// rs2.
#define ORNIX_COMPARE(NAME, COMPARE, OTHER)                                                     \
  template <class X>                                                                            \
  InstResult<ValOf<X>> exec_##NAME(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {        \
    verify_opcode<NAME##Encoding>(x, in.decoded);                                               \
    return misc_detail::compare_result(x, in, COMPARE(x, in.rs1Value, in.OTHER, l));             \
  }
// With NEGATE, 1 - c turns equality into BNE and less-than into BGE or BGEU.
#define ORNIX_BRANCH(NAME, COMPARE, NEGATE)                                                    \
  template <class X>                                                                           \
  InstResult<ValOf<X>> exec_##NAME(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {       \
    verify_opcode<NAME##Encoding>(x, in.decoded);                                              \
    const ValOf<X> c = COMPARE(x, in.rs1Value, in.rs2Value, l);                                \
    return misc_detail::branch_result(x, in, NEGATE ? x.konst(1) - c : c);                     \
  }

ORNIX_COMPARE(OpSLT, exec_SignedLessThanU32, rs2Value)
ORNIX_COMPARE(OpSLTU, exec_LessThanU32, rs2Value)
ORNIX_COMPARE(OpSLTI, exec_SignedLessThanU32, decoded.immI)
ORNIX_COMPARE(OpSLTIU, exec_LessThanU32, decoded.immI)
ORNIX_BRANCH(OpBEQ, exec_EqualU32, false)
ORNIX_BRANCH(OpBNE, exec_EqualU32, true)
ORNIX_BRANCH(OpBLT, exec_SignedLessThanU32, false)
ORNIX_BRANCH(OpBGE, exec_SignedLessThanU32, true)
ORNIX_BRANCH(OpBLTU, exec_LessThanU32, false)
ORNIX_BRANCH(OpBGEU, exec_LessThanU32, true)

#undef ORNIX_COMPARE
#undef ORNIX_BRANCH

}  // namespace ornix::circuit::rv32im_v2::components
