// The write-once-memory accumulation of a row, written once over a mode. Each memory row
// (address, four lanes) has the factor F = 1 + M0 address + M1 lane0 + ... + M4 lane3 over
// the five mix coefficients; a row's ratio is the product of its own accesses' factors over
// that of its sorted places' factors, and the running product of the ratios in row order
// returns to 1 at WOM_FINI exactly when both sides hold the same accesses.
//
// compute_accum_row gives each row's ratio (witness only); accum_row fills the accumulation
// columns from the running product in witness mode and gives the accumulation equations in
// constraint mode.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

namespace accum {

// The five mix coefficients: lane j of M_k is mix value 4k + j.
template <class X>
std::array<Ext<X>, 5> mix_coeffs(X& x) {
  std::array<Ext<X>, 5> m;
  for (size_t k = 0; k < 5; ++k)
    for (size_t j = 0; j < 4; ++j) m[k][j] = x.mix(4 * k + j);
  return m;
}

template <class X>
Ext<X> factor(X& x, const std::array<Ext<X>, 5>& m, size_t col) {
  Ext<X> f;
  for (size_t j = 0; j < 4; ++j) {
    // The one stands in lane 0 only.
    ValOf<X> v = m[0][j] * x.cell(col);
    if (j == 0) v = x.konst(1) + v;
    for (size_t k = 1; k < 5; ++k) v = v + m[k][j] * x.cell(col + k);
    f[j] = v;
  }
  return f;
}

template <class X>
Ext<X> product(X& x, const std::array<Ext<X>, 5>& m, std::initializer_list<size_t> cols) {
  Ext<X> p{};
  bool first = true;
  for (size_t c : cols) {
    const Ext<X> f = factor(x, m, c);
    p = first ? f : ext_mul(x, p, f);
    first = false;
  }
  return p;
}

template <class X>
Ext<X> acc_value(X& x, size_t g, size_t back = 0) {
  return {x.acc(4 * g, back), x.acc(4 * g + 1, back), x.acc(4 * g + 2, back), x.acc(4 * g + 3, back)};
}

inline FpExt hint_ext(const std::array<Fp, 4>& v) { return FpExt(v[0], v[1], v[2], v[3]); }

template <class X>
FpExt hint_of(X& x, const Ext<X>& v) {
  return FpExt(x.hint(v[0]), x.hint(v[1]), x.hint(v[2]), x.hint(v[3]));
}

// Stores an accumulator (witness) and gives its cells.
template <class X>
Ext<X> store(X& x, size_t g, const FpExt& v) {
  Ext<X> r;
  for (size_t j = 0; j < 4; ++j) r[j] = x.acc_nondet(4 * g + j, v[j]);
  return r;
}

// in * (product over U) - out * (product over S), four terms.
template <class X>
void equation(X& x, const std::array<Ext<X>, 5>& m, const Ext<X>& in, std::initializer_list<size_t> u,
              const Ext<X>& out, std::initializer_list<size_t> s) {
  const Ext<X> l = ext_mul(x, in, product(x, m, u));
  const Ext<X> r = ext_mul(x, out, product(x, m, s));
  for (size_t j = 0; j < 4; ++j) x.eqz(l[j] - r[j]);
}

// The inverse of zero is zero.
inline FpExt div(const FpExt& a, const FpExt& b) { return a * b.inv(); }

// A three-group row (micro, Poseidon2 load and output): A0 is the running product; A2 and A1
// follow backwards from it.
template <class X>
void three_groups(X& x) {
  const auto m = mix_coeffs(x);
  Ext<X> a0, a1, a2;
  if constexpr (X::kWitness) {
    const FpExt p = x.accum_read();
    auto f = [&](std::initializer_list<size_t> cols) { return hint_of(x, product(x, m, cols)); };
    const FpExt h2 = div(p * f({80, 85, 0}), f({35, 40, 45}));
    const FpExt h1 = div(h2 * f({65, 70, 75}), f({20, 25, 30}));
    a0 = store(x, 0, p);
    a2 = store(x, 2, h2);
    a1 = store(x, 1, h1);
  } else {
    a0 = acc_value(x, 0);
    a1 = acc_value(x, 1);
    a2 = acc_value(x, 2);
    equation(x, m, acc_value(x, 0, 1), {5, 10, 15}, a1, {50, 55, 60});
    equation(x, m, a1, {20, 25, 30}, a2, {65, 70, 75});
    equation(x, m, a2, {35, 40, 45}, a0, {80, 85, 0});
  }
}

// Rows whose ratio has two stages: A0 the running product, A1 = A0 * (the second stage's
// sorted factors) / (its own factors).
template <class X>
void two_stages(X& x, std::initializer_list<size_t> u1, std::initializer_list<size_t> s1,
                std::initializer_list<size_t> u2, std::initializer_list<size_t> s2) {
  const auto m = mix_coeffs(x);
  if constexpr (X::kWitness) {
    const FpExt p = x.accum_read();
    store(x, 0, p);
    store(x, 1, div(p * hint_of(x, product(x, m, s2)), hint_of(x, product(x, m, u2))));
  } else {
    const Ext<X> a1 = acc_value(x, 1);
    equation(x, m, acc_value(x, 0, 1), u1, a1, s1);
    equation(x, m, a1, u2, acc_value(x, 0), s2);
  }
}

// Rows that go from the row before to A0 in one step.
template <class X>
void one_stage(X& x, std::initializer_list<size_t> u, std::initializer_list<size_t> s) {
  const auto m = mix_coeffs(x);
  if constexpr (X::kWitness) {
    store(x, 0, x.accum_read());
  } else {
    equation(x, m, acc_value(x, 0, 1), u, acc_value(x, 0), s);
  }
}

// Rows without memory accesses pass the product on.
template <class X>
void pass_on(X& x) {
  if constexpr (X::kWitness) {
    store(x, 0, x.accum_read());
  } else {
    const Ext<X> a = acc_value(x, 0), b = acc_value(x, 0, 1);
    for (size_t j = 0; j < 4; ++j) x.eqz(a[j] - b[j]);
  }
}

// The ratio of one row: product of factors over U divided by that over S (witness only).
template <class X>
void ratio(X& x, std::initializer_list<size_t> u, std::initializer_list<size_t> s) {
  const auto m = mix_coeffs(x);
  x.accum_write(div(hint_of(x, product(x, m, u)), hint_of(x, product(x, m, s))));
}

inline constexpr std::initializer_list<size_t> kNineOwn = {5, 10, 15, 20, 25, 30, 35, 40, 45};
inline constexpr std::initializer_list<size_t> kNineSorted = {50, 55, 60, 65, 70, 75, 80, 85, 0};

}  // namespace accum

// Each row's ratio of the running product. Constraint mode: empty blocks.
template <class X>
void compute_accum_row(X& x) {
  using namespace accum;
  auto run = [&](auto&& f) {
    if constexpr (X::kWitness) f();
  };
  x.block(x.code(kSelMicro), [&] { run([&] { ratio(x, kNineOwn, kNineSorted); }); });
  x.block(x.code(kSelMacro), [&] {
    for (size_t col : {kMacroBitAndElem, kMacroBitOpShorts})
      x.block(x.code(col), [&] { run([&] { ratio(x, {11, 16, 21}, {26, 31, 0}); }); });
    for (size_t col : {kMacroShaInit, kMacroShaFini, kMacroShaLoad, kMacroShaExpand})
      x.block(x.code(col), [&] { run([&] { ratio(x, {11, 16}, {21, 0}); }); });
    x.block(x.code(kMacroSetGlobal), [&] { run([&] { ratio(x, {15, 20, 25, 30}, {35, 40, 45, 0}); }); });
  });
  x.block(x.code(kSelPoseidon2Load), [&] { run([&] { ratio(x, kNineOwn, kNineSorted); }); });
  x.block(x.code(kSelPoseidon2Full), [&] { run([&] { x.accum_write(FpExt::one()); }); });
  x.block(x.code(kSelPoseidon2Partial), [&] { run([&] { x.accum_write(FpExt::one()); }); });
  x.block(x.code(kSelPoseidon2Output), [&] { run([&] { ratio(x, kNineOwn, kNineSorted); }); });
  x.block(x.code(kSelCheckedBytesEval), [&] { run([&] { ratio(x, {5, 10}, {15, 0}); }); });
}

// The accumulation columns of a row.
template <class X>
void accum_row(X& x) {
  using namespace accum;
  x.shared_block(SharedChain::kAccumNine, x.code(kSelMicro), [&] { three_groups(x); });
  x.block(x.code(kSelMacro), [&] {
    x.block(x.code(kMacroWomInit), [&] {
      x.acc_reg(0, x.konst(1));
      for (size_t j = 1; j < 4; ++j) x.acc_zero(j);
    });
    x.block(x.code(kMacroWomFini), [&] {
      x.constraints_only([&] {
        const Ext<X> b = acc_value(x, 0, 1);
        x.eqz(b[0] - x.konst(1));
        for (size_t j = 1; j < 4; ++j) x.eqz(b[j]);
      });
    });
    for (size_t col : {kMacroBitAndElem, kMacroBitOpShorts})
      x.shared_block(SharedChain::kAccumBits, x.code(col), [&] { two_stages(x, {11, 16}, {26, 31}, {21}, {0}); });
    for (size_t col : {kMacroShaInit, kMacroShaFini, kMacroShaLoad, kMacroShaExpand})
      x.shared_block(SharedChain::kAccumSha, x.code(col), [&] { one_stage(x, {11, 16}, {21, 0}); });
    x.block(x.code(kMacroSetGlobal), [&] { two_stages(x, {15, 20}, {35, 40}, {25, 30}, {45, 0}); });
  });
  x.shared_block(SharedChain::kAccumNine, x.code(kSelPoseidon2Load), [&] { three_groups(x); });
  x.shared_block(SharedChain::kAccumPass, x.code(kSelPoseidon2Full), [&] { pass_on(x); });
  x.shared_block(SharedChain::kAccumPass, x.code(kSelPoseidon2Partial), [&] { pass_on(x); });
  x.shared_block(SharedChain::kAccumNine, x.code(kSelPoseidon2Output), [&] { three_groups(x); });
  x.block(x.code(kSelCheckedBytesEval), [&] { one_stage(x, {5, 10}, {15, 0}); });
}

}  // namespace ornix::recursion
