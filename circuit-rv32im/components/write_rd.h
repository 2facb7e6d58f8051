// Register write-back: every cycle of an instruction group writes exactly one register-file
// word, rd when the instruction writes and rd is not 0, else the scratch word; and the
// common tail of the Misc groups, which normalizes the result and the next pc.
#pragma once

#include <array>

#include "circuit-rv32im/components/inst_fetch.h"

namespace ornix::circuit::rv32im_v2::components {

// What every major arm hands to the next cycle; the big-integer fields are the BigInt0 arm's.
template <class V>
struct InstOutputBaseStruct {
  ValU32Struct<V> newPc;
  V newState;
  V newMode;
  std::array<V, 18> bigIntTopState;
};

template <class X>
void exec_WriteRd(X& x, const ValOf<X>& cycle, const ValOf<X>& write, const ValU32Struct<ValOf<X>>& value,
                  const InstInputStruct<ValOf<X>>& ii, const DecoderStruct<ValOf<X>>& d, Layout l) {
  const ValOf<X> one = x.konst(1);
  const ValOf<X> rd_zero = exec_IsZero(x, d.rd, l);
  const ValOf<X> to_rd = write * (one - rd_zero);
  const ValOf<X> reg = to_rd * d.rd + (one - to_rd) * x.konst(kScratchRegOffset);
  const ValOf<X> addr = exec_Reg(x, register_address(x, reg, ii.mode), l + 2);
  exec_MemoryWrite(x, cycle, addr, value, l + 3);
}

template <class X>
InstOutputBaseStruct<ValOf<X>> exec_NormalizeAndWriteRd(X& x, const ValOf<X>& cycle,
                                                        const RegInputStruct<ValOf<X>>& in,
                                                        const InstResult<ValOf<X>>& res, Layout l) {
  const auto value = exec_NormalizeU32(x, res.rdValue, l).value;
  const auto pc = exec_NormalizeU32(x, res.newPc, l + 6).value;
  exec_WriteRd(x, cycle, res.writeRd, value, in.ii, in.decoded, l + 12);
  InstOutputBaseStruct<ValOf<X>> out{pc, x.konst(kInstructionState), in.ii.mode, {}};
  out.bigIntTopState.fill(x.konst(0));
  return out;
}

}  // namespace ornix::circuit::rv32im_v2::components
