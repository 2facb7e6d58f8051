// One major arm of the accumulation step: every argument entry of the arm becomes the term
// count / (mix[7] + sum of mix-weighted fields); the terms, three to a group, extend a chain of
// partial sums that starts from the previous row's total, one accumulation slot per group,
// and each stored slot is checked against the fractions it adds. An arm with fewer than
// twenty groups ends with a copy of its last slot into the row total column.
#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "circuit-rv32im/components/accum/arm_terms.h"
#include "circuit-rv32im/components/accum/ext.h"
#include "circuit-rv32im/components/registers.h"
#include "circuit-rv32im/layout/top_layout.h"
#include "common/fatal.h"

namespace ornix::circuit::rv32im_v2::components {

inline constexpr const char* kAccumGroupLoc = "qalgen/dsl/passes/GenerateAccum:182";
inline constexpr const char* kAccumTotalLoc = "qalgen/dsl/passes/GenerateAccum:125";

// Entries of the accumulation layout: slot s (1..20) at kAccumSlotEntry + s - 1; slot 20 is
// the row total.
inline constexpr uint32_t kAccumSlotEntry = 35;
inline constexpr uint32_t kAccumTotalEntry = 54;
inline constexpr uint32_t kAccumSlots = 20;

// mix[k] for k = 0..7, the coefficients of the argument terms (mix[8] is the big-integer
// challenge): 0 the value of a byte lookup, 1 of a half-word lookup, 2..5 address, cycle and
// word halves of a memory entry, 6 the cycle of a cycle entry, 7 added to every denominator.
template <class V>
using AccumMix = std::array<ExtLanes<V>, 8>;

// Read as the circuit's step program reads them: mix[1] to mix[7], then mix[0], each from its
// last lane down.
template <class X>
AccumMix<ValOf<X>> read_accum_mix(X& x) {
  AccumMix<ValOf<X>> m;
  for (uint16_t j = 1; j <= 8; ++j) {
    const uint16_t k = j % 8;
    for (uint16_t i = 4; i-- > 0;) m[k][i] = x.mix(static_cast<uint16_t>(4 * k + i));
    m[k] = ext_whole(x, m[k]);
  }
  return m;
}

namespace arm_accum_detail {

// The data column of entry `entry` of an arm's sub-table.
inline uint16_t column(Layout arm, uint32_t entry) {
  const uint16_t c = arm[entry];
  if (c == cpu::kUndescribedColumn) fatal("accumulation of a layout entry without a column");
  return c;
}

template <class X>
ExtOf<X> denominator(X& x, const AccumMix<ValOf<X>>& mix, Layout arm, AccumTerm t) {
  static constexpr uint8_t kMemMix[4] = {2, 3, 4, 5};
  ExtOf<X> d = mix[7];
  for (uint32_t f = 0; f < term_fields(t.kind); ++f) {
    const uint8_t m = t.kind == TermKind::U8    ? 0
                      : t.kind == TermKind::U16 ? 1
                      : t.kind == TermKind::Cycle ? 6
                                                  : kMemMix[f];
    d = ext_add(d, ext_scale(x.data(column(arm, t.entry + 1 + f)), mix[m]));
  }
  return d;
}

// The products of a group's denominators: all of them, and for each term all but its own.
template <class X>
struct GroupProducts {
  ExtOf<X> all;
  ExtOf<X> others[3];
};

template <class X>
GroupProducts<X> group_products(X& x, const ExtOf<X>* d, size_t k) {
  GroupProducts<X> p;
  if (k == 1) {
    p.all = d[0];
  } else if (k == 2) {
    p.all = ext_mul(x, d[0], d[1]);
    p.others[0] = d[1];
    p.others[1] = d[0];
  } else {
    p.others[2] = ext_mul(x, d[0], d[1]);
    p.others[1] = ext_mul(x, d[0], d[2]);
    p.others[0] = ext_mul(x, d[1], d[2]);
    p.all = ext_mul(x, p.others[2], d[2]);
  }
  return p;
}

// (cur - prev) * d1 * ... * dk - sum_i c_i * prod_{j != i} d_j, for one to three terms.
template <class X>
ExtOf<X> group_check(X& x, const ExtOf<X>& diff, const GroupProducts<X>& p, const ValOf<X>* c, size_t k) {
  if (k == 1) return ext_add_base(ext_mul(x, diff, p.all), x.konst(0) - c[0]);
  ExtOf<X> v = ext_mul(x, diff, p.all);
  for (size_t i = 0; i < k; ++i) v = ext_sub(v, ext_scale(c[i], p.others[i]));
  return v;
}

// Witness mode: a row's groups at once. Each group's fractions c_i / d_i are summed over the
// group's product of denominators, and the products of all the row's groups are inverted
// together (one inversion per row). A group whose product is zero takes its terms one by one,
// a zero denominator giving a zero term. Each stored slot is the chain's value after its
// group, so a group's check holds by construction when its product is invertible; it is
// evaluated only when it is not (and then fails unless the group's fractions vanish).
template <class X>
void arm_accum_witness(X& x, const AccumMix<Fp>& lanes, Layout arm, std::span<const AccumTerm> terms, Layout accum) {
  static constexpr uint8_t kFieldMix[4][4] = {{0}, {1}, {2, 3, 4, 5}, {6}};  // by TermKind
  const size_t n = terms.size();
  const size_t groups = (n + 2) / 3;
  std::array<FpExt, 8> mix;
  for (size_t k = 0; k < 8; ++k) mix[k] = to_fp_ext(lanes[k]);
  auto denominator = [&](const AccumTerm& t) {
    FpExt d = mix[7];
    const uint8_t* m = kFieldMix[static_cast<size_t>(t.kind)];
    for (uint32_t f = 0; f < term_fields(t.kind); ++f) d += mix[m[f]] * x.data(column(arm, t.entry + 1 + f));
    return d;
  };
  auto count = [&](const AccumTerm& t) { return x.data(column(arm, t.entry)); };
  std::array<FpExt, kAccumSlots> product, numerator, prefix;
  FpExt acc = FpExt::one();
  for (size_t g = 0; g < groups; ++g) {
    const AccumTerm* t = &terms[3 * g];
    const size_t k = std::min<size_t>(3, n - 3 * g);
    const FpExt d0 = denominator(t[0]);
    if (k == 1) {
      product[g] = d0;
      numerator[g] = FpExt(count(t[0]));
    } else {
      const FpExt d1 = denominator(t[1]);
      product[g] = d0 * d1;
      numerator[g] = d1 * count(t[0]) + d0 * count(t[1]);
      if (k == 3) {
        const FpExt d2 = denominator(t[2]);
        numerator[g] = numerator[g] * d2 + product[g] * count(t[2]);
        product[g] *= d2;
      }
    }
    prefix[g] = acc;
    if (product[g] != FpExt()) acc *= product[g];
  }
  FpExt inv = acc.inv();  // of the product of every nonzero group product
  std::array<FpExt, kAccumSlots> sum;
  for (size_t g = groups; g-- > 0;) {
    if (product[g] == FpExt()) continue;
    sum[g] = numerator[g] * (inv * prefix[g]);
    inv *= product[g];
  }
  FpExt running = to_fp_ext(back_ExtReg(x, 1, accum + kAccumTotalEntry));
  for (size_t g = 0; g < groups; ++g) {
    const bool invertible = product[g] != FpExt();
    if (!invertible) {
      const size_t k = std::min<size_t>(3, n - 3 * g);
      for (size_t i = 0; i < k; ++i) sum[g] += denominator(terms[3 * g + i]).inv() * count(terms[3 * g + i]);
    }
    running += sum[g];
    (void)exec_NondetExtReg(x, to_lanes(running), accum + kAccumSlotEntry + g);
    // The check (cur - prev) * product - numerator, with a zero product.
    if (!invertible) x.eqz_ext(to_lanes(FpExt() - numerator[g]), kAccumGroupLoc);
  }
  if (groups < kAccumSlots) {
    const FpExt total = to_fp_ext(exec_NondetExtReg(x, to_lanes(running), accum + kAccumTotalEntry));
    const FpExt last = to_fp_ext(back_ExtReg(x, 0, accum + kAccumSlotEntry + groups - 1));
    x.eqz_ext(to_lanes(total - last), kAccumTotalLoc);
  }
}

}  // namespace arm_accum_detail

// Whether every cell of the arm's argument entries has a column in the Top layout (`top`).
inline bool arm_layout_described(Layout top, const ArmTerms& arm) {
  for (const AccumTerm& t : arm.terms)
    for (uint32_t f = 0; f <= term_fields(t.kind); ++f)
      if (top[arm.first + t.entry + f] == cpu::kUndescribedColumn) return false;
  return true;
}

// `arm` is the arm's sub-table of the Top layout (bound to the data buffer), `accum` the
// accumulation layout (bound to the accumulation buffer).
template <class X>
void exec_ArmAccum(X& x, const AccumMix<ValOf<X>>& mix, Layout arm, std::span<const AccumTerm> terms,
                   Layout accum) {
  using namespace arm_accum_detail;
  using E = ExtOf<X>;
  const size_t n = terms.size();
  const size_t groups = (n + 2) / 3;
  if (groups > kAccumSlots) fatal("an accumulation arm with more than twenty groups");
  if constexpr (X::kWitness) {
    return arm_accum_witness(x, mix, arm, terms, accum);
  } else {
    for (size_t g = 0; g < groups; ++g) {
      const size_t first = 3 * g;
      const size_t k = std::min<size_t>(3, n - first);
      E d[3];
      for (size_t i = 0; i < k; ++i) d[i] = denominator(x, mix, arm, terms[first + i]);
      const GroupProducts<X> p = group_products(x, d, k);
      const E cur = exec_NondetExtReg(x, ExtLanes<Fp>{}, accum + kAccumSlotEntry + g);
      const E prev =
          g == 0 ? back_ExtReg(x, 1, accum + kAccumTotalEntry) : back_ExtReg(x, 0, accum + kAccumSlotEntry + g - 1);
      ValOf<X> c[3];
      for (size_t i = 0; i < k; ++i) c[i] = x.data(column(arm, terms[first + i].entry));
      x.eqz_ext(group_check(x, ext_sub(cur, prev), p, c, k), kAccumGroupLoc);
    }
  }
  if (groups < kAccumSlots) {
    const E total = exec_NondetExtReg(x, ExtLanes<Fp>{}, accum + kAccumTotalEntry);
    const E last = back_ExtReg(x, 0, accum + kAccumSlotEntry + groups - 1);
    x.eqz_ext(ext_sub(total, last), kAccumTotalLoc);
  }
}

}  // namespace ornix::circuit::rv32im_v2::components
