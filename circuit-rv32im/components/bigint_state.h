// The big-integer accelerator's state record in register cells.
#pragma once

#include <array>

#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

// 22 fields: two bits, three values (op at 3, coefficient at 4 among them), sixteen digits,
// one value.
template <class V>
using BigIntStateStruct = std::array<V, 22>;

template <class X>
BigIntStateStruct<ValOf<X>> exec_BigIntState(X& x, const BigIntStateStruct<ValOf<X>>& f, Layout l) {
  BigIntStateStruct<ValOf<X>> out;
  out[0] = exec_BitReg(x, f[0], l);
  out[1] = exec_BitReg(x, f[1], l + 1);
  for (size_t i = 2; i < 22; ++i) out[i] = exec_Reg(x, f[i], l + i);
  return out;
}

template <class X>
BigIntStateStruct<ValOf<X>> back_BigIntState(X& x, uint64_t back, Layout l) {
  return back_Regs<X, 22>(x, back, l);
}

}  // namespace ornix::circuit::rv32im_v2::components
