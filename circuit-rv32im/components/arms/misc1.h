// The Misc1 arm: XORI, ORI, ANDI, SLTI, SLTIU, BEQ, BNE and BLT, all through components.
#pragma once

#include "circuit-rv32im/components/arms/misc_arm.h"
#include "circuit-rv32im/components/bitwise.h"
#include "circuit-rv32im/components/inst_misc.h"

namespace ornix::circuit::rv32im_v2::components {

namespace misc1_detail {

// The location text for zero-filling unused count cells.
inline constexpr const char* kFill = "Misc1(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:48)";
// The gaps between offsets are the minor sizes: 74 entries for each bitwise immediate op, 17 for
// SLTI, 12 for SLTIU, and 15 for each of BEQ and BNE.
inline constexpr size_t kXORI = 156, kORI = 230, kANDI = 304, kSLTI = 378, kSLTIU = 395, kBEQ = 407, kBNE = 422,
                        kBLT = 437;

}  // namespace misc1_detail

// The register input is built once and every minor calls a component. The order of the
// `misc_minor` arguments gives the minor numbers 0 to 7 that `minorOneHot` selects among.
template <class X>
ArmOutput<X> exec_Misc1(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace misc1_detail;
  using In = RegInputStruct<ValOf<X>>;
  const In in = misc_input(x, cycle, ii, l);
  // The bitwise minors fill entries 64 to 72 and SLTIU fills 6 to 10. BEQ and BNE fill the odd
  // entries 5 to 13, and SLTI and BLT fill nothing.
  return misc_arm(
      x, cycle, ii, l, in,
      misc_minor(x, in, l, kXORI, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpXORI(x, i, m); }),
      misc_minor(x, in, l, kORI, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpORI(x, i, m); }),
      misc_minor(x, in, l, kANDI, kFill, {64, 66, 68, 70, 72}, [&](const In& i, Layout m) { return exec_OpANDI(x, i, m); }),
      misc_minor(x, in, l, kSLTI, kFill, {}, [&](const In& i, Layout m) { return exec_OpSLTI(x, i, m); }),
      misc_minor(x, in, l, kSLTIU, kFill, {6, 8, 10}, [&](const In& i, Layout m) { return exec_OpSLTIU(x, i, m); }),
      misc_minor(x, in, l, kBEQ, kFill, {5, 7, 9, 11, 13}, [&](const In& i, Layout m) { return exec_OpBEQ(x, i, m); }),
      misc_minor(x, in, l, kBNE, kFill, {5, 7, 9, 11, 13}, [&](const In& i, Layout m) { return exec_OpBNE(x, i, m); }),
      misc_minor(x, in, l, kBLT, kFill, {}, [&](const In& i, Layout m) { return exec_OpBLT(x, i, m); }));
}

}  // namespace ornix::circuit::rv32im_v2::components
