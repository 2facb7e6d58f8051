// The big-integer accumulation of a row: a state of three extension values (poly, factor, sum)
// carried from row to row in accumulation columns 0..11 and advanced by the row's op at the
// random point z. A run of BigInt0 rows evaluates base-256 digit polynomials at z, multiplies
// and sums them, and its last row proves sum + carries(z) * (z - 256) = 0, which at the
// point 256 is the big-integer identity the run encodes. Every other row resets the state.
#pragma once

#include <array>

#include "circuit-rv32im/components/accum/ext.h"
#include "circuit-rv32im/components/accum/top_extract.h"
#include "circuit-rv32im/components/mux.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/registers.h"

namespace ornix::circuit::rv32im_v2::components {

inline constexpr const char* kBigIntPolyOpEqzLoc =
    "loc(callsite( builtin EqzExt  at  BigIntPolyOpEqz ( qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal :315:10)))";

template <class V>
struct BigIntAccumStateStruct {
  ExtLanes<V> poly;
  ExtLanes<V> factor;
  ExtLanes<V> sum;
};

namespace bigint_accum_detail {

// Entries of the accumulation layout.
inline constexpr uint32_t kOneHot = 0;
inline constexpr uint32_t kPrevious = 7;
inline constexpr uint32_t kOpOutput[7] = {13, 16, 19, 22, 26, 29, 32};
inline constexpr uint32_t kProduct = 25;  // op 3's product register

template <class X>
ExtOf<X> ext_reg(X& x, const ExtOf<X>& v, Layout l) {
  return exec_ExtReg(x, v, l);
}

template <class X>
BigIntAccumStateStruct<ValOf<X>> exec_BigIntAccumState(X& x, const ExtOf<X>& poly, const ExtOf<X>& factor,
                                                       const ExtOf<X>& sum, Layout l) {
  return {ext_reg(x, poly, l), ext_reg(x, factor, l + 1), ext_reg(x, sum, l + 2)};
}

template <class X>
BigIntAccumStateStruct<ValOf<X>> back_ExtVal3(X& x, uint64_t back, Layout l) {
  return {back_ExtReg(x, back, l), back_ExtReg(x, back, l + 1), back_ExtReg(x, back, l + 2)};
}

// z^0 .. z^16 (z^1 = z times the value 1, then repeated extension products).
template <class X>
std::array<ExtOf<X>, 17> powers(X& x, const ExtOf<X>& z) {
  std::array<ExtOf<X>, 17> p;
  p[0] = ext_konst(x, 1);
  p[1] = ext_scale(x.konst(1), z);
  for (size_t k = 2; k <= 16; ++k) p[k] = ext_mul(x, p[k - 1], z);
  return p;
}

// P(z) = sum digits[i] * z^i.
template <class X>
ExtOf<X> chunk_value(X& x, const std::array<ExtOf<X>, 17>& zp, const std::array<ValOf<X>, 16>& digits) {
  ExtOf<X> p = ext_whole(x, {digits[0], x.konst(0), x.konst(0), x.konst(0)});
  for (size_t i = 1; i < 16; ++i) p = ext_add(p, ext_scale(digits[i], zp[i]));
  return p;
}

}  // namespace bigint_accum_detail

template <class X>
void exec_BigIntAccum(X& x, const BigIntTopStateStruct<ValOf<X>>& top, const ExtOf<X>& z, Layout l) {
  using namespace bigint_accum_detail;
  using E = ExtOf<X>;
  const std::array<ValOf<X>, 7> bits = exec_OneHot<7>(x, top.polyOp, l + kOneHot);
  const E zero = ext_konst(x, 0);
  const E one = ext_konst(x, 1);
  // Ops 1..6 start from the previous row's state and the row's chunk value.
  auto op = [&](uint32_t k, auto&& body) {
    return [&, k, body] {
      const BigIntAccumStateStruct<ValOf<X>> prev = back_ExtVal3(x, 1, l + kPrevious);
      const std::array<E, 17> zp = powers(x, z);
      const E poly_p = ext_add(prev.poly, chunk_value(x, zp, top.digits));
      body(prev, zp, poly_p, l + kOpOutput[k]);
    };
  };
  mux(
      x, bits, [&] { exec_BigIntAccumState(x, zero, one, zero, l + kOpOutput[0]); },
      op(1, [&](const auto& prev, const auto& zp, const E& pp, Layout out) {
        exec_BigIntAccumState(x, ext_mul(x, pp, zp[16]), prev.factor, prev.sum, out);
      }),
      op(2, [&](const auto& prev, const auto&, const E& pp, Layout out) {
        exec_BigIntAccumState(x, zero, pp, prev.sum, out);
      }),
      op(3, [&](const auto& prev, const auto&, const E& pp, Layout out) {
        const E t = ext_reg(x, ext_scale(top.coeff - x.konst(4), prev.factor), l + kProduct);
        exec_BigIntAccumState(x, zero, one, ext_add(prev.sum, ext_mul(x, t, pp)), out);
      }),
      op(4, [&](const auto& prev, const auto& zp, const E&, Layout out) {
        E ones = zp[0];
        for (size_t i = 1; i < 16; ++i) ones = ext_add(ones, zp[i]);
        const E p = chunk_value(x, zp, top.digits);
        const E carry = ext_scale_konst(x, 16384, ext_sub(p, ext_scale_konst(x, 128, ones)));
        exec_BigIntAccumState(x, ext_add(prev.poly, carry), prev.factor, prev.sum, out);
      }),
      op(5, [&](const auto& prev, const auto& zp, const E&, Layout out) {
        const E p = chunk_value(x, zp, top.digits);
        exec_BigIntAccumState(x, ext_add(prev.poly, ext_scale_konst(x, 256, p)), prev.factor, prev.sum, out);
      }),
      op(6, [&](const auto& prev, const auto&, const E& pp, Layout out) {
        const E z_minus = ext_sub(z, ext_konst(x, 256));
        x.eqz_ext(ext_add(prev.sum, ext_mul(x, pp, z_minus)), kBigIntPolyOpEqzLoc);
        exec_BigIntAccumState(x, zero, one, zero, out);
      }));
}

template <class X>
void exec_BigIntAccumFromTop(X& x, Layout top, const ExtOf<X>& z, Layout accum) {
  exec_BigIntAccum(x, exec_TopExtract(x, top), z, accum);
}

}  // namespace ornix::circuit::rv32im_v2::components
