// Bits and two-bit values in register cells, and a value's low bits taken apart.
#pragma once

#include <array>

#include "circuit-rv32im/components/registers.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ValOf<X> exec_NondetBitReg(X& x, Fp v, Layout l) {
  const ValOf<X> r = exec_NondetReg(x, v, l);
  x.eqz(r * (x.konst(1) - r),
        "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at  NondetBitReg ( "
        "qalgen/circuit/rv32im/v2/dsl/bits.qal :14:13)))");
  return r;
}

template <class X>
ValOf<X> exec_BitReg(X& x, const ValOf<X>& v, Layout l) {
  const ValOf<X> r = exec_NondetBitReg(x, x.hint(v), l);
  x.eqz(v - r, "BitReg(qalgen/circuit/rv32im/v2/dsl/bits.qal:20)");
  return r;
}

template <class X>
ValOf<X> exec_NondetTwitReg(X& x, Fp v, Layout l) {
  const ValOf<X> r = exec_NondetReg(x, v, l);
  x.eqz(r * (x.konst(1) - r) * (x.konst(2) - r) * (x.konst(3) - r),
        "loc(callsite( AssertTwit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :38:44) at  NondetTwitReg ( "
        "qalgen/circuit/rv32im/v2/dsl/bits.qal :57:14)))");
  return r;
}

// Bit `i` of the canonical integer of v, as a field element.
inline Fp bit_of(Fp v, unsigned i) { return Fp((canonical(v) >> i) & 1); }

template <class X>
ValOf<X> exec_FakeTwitBits(X& x, Fp v, Layout l) {
  const ValOf<X> b0 = exec_NondetBitReg(x, bit_of(v, 0), l);
  const ValOf<X> b1 = exec_NondetBitReg(x, bit_of(v, 1), l + 1);
  return b0 + x.konst(2) * b1;
}

template <class X>
ValOf<X> exec_FakeTwitReg(X& x, const ValOf<X>& v, Layout l) {
  const ValOf<X> r = exec_FakeTwitBits(x, x.hint(v), l);
  x.eqz(v - r, "FakeTwitReg(qalgen/circuit/rv32im/v2/dsl/bits.qal:77)");
  return r;
}

// Bits 16..18 of v as a number c, and v - 65536 c; bit 19 stays in the remainder.
template <class X>
std::array<ValOf<X>, 2> exec_HighNibbleBits(X& x, const ValOf<X>& v, Layout l) {
  const Fp h = x.hint(v);
  const ValOf<X> b0 = exec_NondetBitReg(x, bit_of(h, 16), l);
  const ValOf<X> b1 = exec_NondetBitReg(x, bit_of(h, 17), l + 1);
  const ValOf<X> b2 = exec_NondetBitReg(x, bit_of(h, 18), l + 2);
  const ValOf<X> c = b0 + x.konst(2) * b1 + x.konst(4) * b2;
  return {c, v - x.konst(65536) * c};
}

// Bits 0..N-1 of v, unchecked: the caller sums them.
template <size_t N, class X>
std::array<ValOf<X>, N> nondet_bits(X& x, Fp v, Layout l) {
  std::array<ValOf<X>, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = exec_NondetBitReg(x, bit_of(v, static_cast<unsigned>(i)), l + i);
  return out;
}
template <class X>
std::array<ValOf<X>, 5> exec_NondetBits5(X& x, Fp v, Layout l) {
  return nondet_bits<5>(x, v, l);
}
template <class X>
std::array<ValOf<X>, 16> exec_NondetBitsU16(X& x, Fp v, Layout l) {
  return nondet_bits<16>(x, v, l);
}

}  // namespace ornix::circuit::rv32im_v2::components
