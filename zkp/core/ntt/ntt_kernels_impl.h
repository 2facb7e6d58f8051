// The transform kernels, written once over a packed-word type V and instantiated by
// ntt_portable.cc (one scalar lane), ntt_avx2.cc (eight AVX2 lanes) and ntt_avx512.cc (sixteen
// AVX-512 lanes). Everything here has internal linkage, so the copies built with different
// instruction sets never merge.
//
// A packed type V provides: kLanes; kBottomLog b, with 2^b >= kLanes; load, store, splat; add,
// sub, mul (Montgomery, canonical results); fwd_bottom(x, e), the forward levels e+1..b of one
// group of 2^b words; and inv_bottom(x, scale), the inverse levels b..1 of one group followed by
// the scaling.
//
// Structure of a transform of 2^n words. Forward (bit-reversed in, natural out): the sixteen
// (beyond the second-level cache) or four sub-blocks are transformed first, then one pass
// performs the four or two top levels together, so each trip through memory does several
// levels. Blocks of at most 2^kLeafLog words (they stay in the first-level cache) are done
// level by level. The inverse runs the same passes in reverse order.
// Every butterfly of level k pairs elements i and i + 2^(k-1) of its span with twiddle w_k^i,
// exactly as the plain recursive definition does, so results match it bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkp/core/ntt/ntt_kernels.h"
#include "zkp/core/ntt/roots_of_unity.h"

namespace ornix::ntt_detail {
namespace {

constexpr uint32_t kPrime = 0x78000001;
constexpr uint32_t kNegPInv = 0x77FFFFFF;
constexpr uint32_t kOne = 0x0FFFFFFE;
// Blocks up to 2^kLeafLog words are transformed level by level in cache.
constexpr uint32_t kLeafLog = 12;
// Blocks from 2^kRadix16MinLog words (beyond the second-level cache) do their top four levels
// in one pass.
constexpr uint32_t kRadix16MinLog = 19;

constexpr uint32_t s_add(uint32_t a, uint32_t b) {
  uint32_t s = a + b;
  return s >= kPrime ? s - kPrime : s;
}
constexpr uint32_t s_sub(uint32_t a, uint32_t b) {
  uint32_t d = a - b;
  return a < b ? d + kPrime : d;
}
constexpr uint32_t s_mul(uint32_t a, uint32_t b) {
  uint64_t t = static_cast<uint64_t>(a) * b;
  uint32_t m = static_cast<uint32_t>(t) * kNegPInv;
  uint64_t u = (t + static_cast<uint64_t>(m) * kPrime) >> 32;
  return static_cast<uint32_t>(u >= kPrime ? u - kPrime : u);
}
constexpr uint32_t s_pow(uint32_t a, uint64_t e) {
  uint32_t r = kOne;
  while (e != 0) {
    if (e & 1) r = s_mul(r, a);
    a = s_mul(a, a);
    e >>= 1;
  }
  return r;
}

struct RootWords {
  uint32_t v[kMaxRootsLog + 1];
};
constexpr RootWords raw_roots(const std::array<Fp, kMaxRootsLog + 1>& roots) {
  RootWords r{};
  for (size_t k = 0; k <= kMaxRootsLog; ++k) r.v[k] = roots[k].raw();
  return r;
}
constexpr RootWords kFwdRoots = raw_roots(ROOTS_OF_UNITY_INV);
constexpr RootWords kInvRoots = raw_roots(ROOTS_OF_UNITY);

// The plain recursive transforms with running twiddles: chunks smaller than a bottom group, and
// the bottom levels of the scalar variant.
void scalar_fwd(uint32_t* x, uint32_t n, uint32_t e) {
  if (n <= e || n == 0) return;
  size_t h = size_t{1} << (n - 1);
  scalar_fwd(x, n - 1, e);
  scalar_fwd(x + h, n - 1, e);
  uint32_t w = kFwdRoots.v[n];
  uint32_t t = kOne;
  for (size_t i = 0; i < h; ++i) {
    uint32_t b = s_mul(x[h + i], t);
    uint32_t a = x[i];
    x[i] = s_add(a, b);
    x[h + i] = s_sub(a, b);
    t = s_mul(t, w);
  }
}

void scalar_inv(uint32_t* x, uint32_t n) {
  if (n == 0) return;
  size_t h = size_t{1} << (n - 1);
  uint32_t w = kInvRoots.v[n];
  uint32_t t = kOne;
  for (size_t i = 0; i < h; ++i) {
    uint32_t a = x[i];
    uint32_t b = x[h + i];
    x[i] = s_add(a, b);
    x[h + i] = s_mul(s_sub(a, b), t);
    t = s_mul(t, w);
  }
  scalar_inv(x, n - 1);
  scalar_inv(x + h, n - 1);
}

void fill_expanded(uint32_t* x, const uint32_t* in, size_t len, uint32_t e) {
  for (size_t j = 0; j < len; ++j) x[j] = in[j >> e];
}

// ---- Passes over one span -------------------------------------------------------------------

// Level k on a span of 2h = 2^k words, twiddles from a table of h words.
template <class V>
void fwd_r2(uint32_t* x, size_t h, const uint32_t* tw) {
  for (size_t i = 0; i < h; i += V::kLanes) {
    V a = V::load(x + i);
    V b = V::mul(V::load(x + h + i), V::load(tw + i));
    V::store(x + i, V::add(a, b));
    V::store(x + h + i, V::sub(a, b));
  }
}

template <class V>
void inv_r2(uint32_t* x, size_t h, const uint32_t* tw) {
  for (size_t i = 0; i < h; i += V::kLanes) {
    V a = V::load(x + i);
    V b = V::load(x + h + i);
    V::store(x + i, V::add(a, b));
    V::store(x + h + i, V::mul(V::sub(a, b), V::load(tw + i)));
  }
}

// Levels k-1 and k together on a span of 4q = 2^k words; lo holds the q twiddles of level k-1,
// hi the 2q twiddles of level k.
template <class V>
void fwd_r4(uint32_t* x, size_t q, const uint32_t* lo, const uint32_t* hi) {
  for (size_t i = 0; i < q; i += V::kLanes) {
    V x0 = V::load(x + i), x1 = V::load(x + q + i);
    V x2 = V::load(x + 2 * q + i), x3 = V::load(x + 3 * q + i);
    V t1 = V::load(lo + i);
    V b = V::mul(x1, t1);
    V y0 = V::add(x0, b), y1 = V::sub(x0, b);
    b = V::mul(x3, t1);
    V y2 = V::add(x2, b), y3 = V::sub(x2, b);
    b = V::mul(y2, V::load(hi + i));
    V::store(x + i, V::add(y0, b));
    V::store(x + 2 * q + i, V::sub(y0, b));
    b = V::mul(y3, V::load(hi + q + i));
    V::store(x + q + i, V::add(y1, b));
    V::store(x + 3 * q + i, V::sub(y1, b));
  }
}

template <class V>
void inv_r4(uint32_t* x, size_t q, const uint32_t* lo, const uint32_t* hi) {
  for (size_t i = 0; i < q; i += V::kLanes) {
    V x0 = V::load(x + i), x1 = V::load(x + q + i);
    V x2 = V::load(x + 2 * q + i), x3 = V::load(x + 3 * q + i);
    V y0 = V::add(x0, x2), y2 = V::mul(V::sub(x0, x2), V::load(hi + i));
    V y1 = V::add(x1, x3), y3 = V::mul(V::sub(x1, x3), V::load(hi + q + i));
    V t1 = V::load(lo + i);
    V::store(x + i, V::add(y0, y1));
    V::store(x + q + i, V::mul(V::sub(y0, y1), t1));
    V::store(x + 2 * q + i, V::add(y2, y3));
    V::store(x + 3 * q + i, V::mul(V::sub(y2, y3), t1));
  }
}

// The same passes for levels without a table: the lanes hold w^i .. w^(i+L-1), advanced by w^L.
template <class V>
V first_powers(uint32_t w) {
  uint32_t p[V::kLanes];
  p[0] = kOne;
  for (size_t l = 1; l < V::kLanes; ++l) p[l] = s_mul(p[l - 1], w);
  return V::load(p);
}

template <class V>
void fwd_r2_run(uint32_t* x, size_t h, uint32_t w) {
  V t = first_powers<V>(w);
  V step = V::splat(s_pow(w, V::kLanes));
  for (size_t i = 0; i < h; i += V::kLanes) {
    V a = V::load(x + i);
    V b = V::mul(V::load(x + h + i), t);
    V::store(x + i, V::add(a, b));
    V::store(x + h + i, V::sub(a, b));
    t = V::mul(t, step);
  }
}

template <class V>
void inv_r2_run(uint32_t* x, size_t h, uint32_t w) {
  V t = first_powers<V>(w);
  V step = V::splat(s_pow(w, V::kLanes));
  for (size_t i = 0; i < h; i += V::kLanes) {
    V a = V::load(x + i);
    V b = V::load(x + h + i);
    V::store(x + i, V::add(a, b));
    V::store(x + h + i, V::mul(V::sub(a, b), t));
    t = V::mul(t, step);
  }
}

// w is the root of level k; level k-1 uses w^2, and the upper quarter of level k w^(i+q).
template <class V>
void fwd_r4_run(uint32_t* x, size_t q, uint32_t w) {
  V t = first_powers<V>(w);
  V step = V::splat(s_pow(w, V::kLanes));
  V wq = V::splat(s_pow(w, q));
  for (size_t i = 0; i < q; i += V::kLanes) {
    V x0 = V::load(x + i), x1 = V::load(x + q + i);
    V x2 = V::load(x + 2 * q + i), x3 = V::load(x + 3 * q + i);
    V t1 = V::mul(t, t);
    V b = V::mul(x1, t1);
    V y0 = V::add(x0, b), y1 = V::sub(x0, b);
    b = V::mul(x3, t1);
    V y2 = V::add(x2, b), y3 = V::sub(x2, b);
    b = V::mul(y2, t);
    V::store(x + i, V::add(y0, b));
    V::store(x + 2 * q + i, V::sub(y0, b));
    b = V::mul(y3, V::mul(t, wq));
    V::store(x + q + i, V::add(y1, b));
    V::store(x + 3 * q + i, V::sub(y1, b));
    t = V::mul(t, step);
  }
}

template <class V>
void inv_r4_run(uint32_t* x, size_t q, uint32_t w) {
  V t = first_powers<V>(w);
  V step = V::splat(s_pow(w, V::kLanes));
  V wq = V::splat(s_pow(w, q));
  for (size_t i = 0; i < q; i += V::kLanes) {
    V x0 = V::load(x + i), x1 = V::load(x + q + i);
    V x2 = V::load(x + 2 * q + i), x3 = V::load(x + 3 * q + i);
    V y0 = V::add(x0, x2), y2 = V::mul(V::sub(x0, x2), t);
    V y1 = V::add(x1, x3), y3 = V::mul(V::sub(x1, x3), V::mul(t, wq));
    V t1 = V::mul(t, t);
    V::store(x + i, V::add(y0, y1));
    V::store(x + q + i, V::mul(V::sub(y0, y1), t1));
    V::store(x + 2 * q + i, V::add(y2, y3));
    V::store(x + 3 * q + i, V::mul(V::sub(y2, y3), t1));
    t = V::mul(t, step);
  }
}

// Levels k+1..k+4 together on a span of 16q = 2^(k+4) words: one trip through memory instead of
// two for the top of a large transform. Element j*q + i meets, at level k+1+s, the twiddle
// w^i * c_s^(j mod 2^s), with w the level's root and c_s = w^q = ROOTS_OF_UNITY_INV[s+1]; the
// lanes hold w^i as a running product (the top level's, squared for the levels below), so no
// table is read.
template <class V>
void fwd_r16_run(uint32_t* x, size_t q, uint32_t k) {
  uint32_t w3 = kFwdRoots.v[k + 4];
  V t3 = first_powers<V>(w3);
  V step = V::splat(s_pow(w3, V::kLanes));
  V c[4][8];
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t m = 0; m < (1u << s); ++m) c[s][m] = V::splat(s_pow(kFwdRoots.v[s + 1], m));
  for (size_t i = 0; i < q; i += V::kLanes) {
    V v[16];
    for (size_t j = 0; j < 16; ++j) v[j] = V::load(x + j * q + i);
    V t2 = V::mul(t3, t3), t1 = V::mul(t2, t2), t0 = V::mul(t1, t1);
    const V base[4] = {t0, t1, t2, t3};
    for (uint32_t s = 0; s < 4; ++s) {
      size_t h = size_t{1} << s;
      V tw[8];
      tw[0] = base[s];
      for (size_t m = 1; m < h; ++m) tw[m] = V::mul(base[s], c[s][m]);
      for (size_t g = 0; g < 16; g += 2 * h)
        for (size_t m = 0; m < h; ++m) {
          V b = V::mul(v[g + h + m], tw[m]);
          V a = v[g + m];
          v[g + m] = V::add(a, b);
          v[g + h + m] = V::sub(a, b);
        }
    }
    for (size_t j = 0; j < 16; ++j) V::store(x + j * q + i, v[j]);
    t3 = V::mul(t3, step);
  }
}

template <class V>
void inv_r16_run(uint32_t* x, size_t q, uint32_t k) {
  uint32_t w3 = kInvRoots.v[k + 4];
  V t3 = first_powers<V>(w3);
  V step = V::splat(s_pow(w3, V::kLanes));
  V c[4][8];
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t m = 0; m < (1u << s); ++m) c[s][m] = V::splat(s_pow(kInvRoots.v[s + 1], m));
  for (size_t i = 0; i < q; i += V::kLanes) {
    V v[16];
    for (size_t j = 0; j < 16; ++j) v[j] = V::load(x + j * q + i);
    V t2 = V::mul(t3, t3), t1 = V::mul(t2, t2), t0 = V::mul(t1, t1);
    const V base[4] = {t0, t1, t2, t3};
    for (uint32_t s = 4; s-- > 0;) {
      size_t h = size_t{1} << s;
      V tw[8];
      tw[0] = base[s];
      for (size_t m = 1; m < h; ++m) tw[m] = V::mul(base[s], c[s][m]);
      for (size_t g = 0; g < 16; g += 2 * h)
        for (size_t m = 0; m < h; ++m) {
          V a = v[g + m];
          V b = v[g + h + m];
          v[g + m] = V::add(a, b);
          v[g + h + m] = V::mul(V::sub(a, b), tw[m]);
        }
    }
    for (size_t j = 0; j < 16; ++j) V::store(x + j * q + i, v[j]);
    t3 = V::mul(t3, step);
  }
}

// ---- Whole blocks ---------------------------------------------------------------------------

// Levels e+1..m of a block of 2^m words, V::kBottomLog <= m <= kLeafLog, e < m.
template <class V>
void leaf_fwd(uint32_t* x, uint32_t m, uint32_t e, const TwiddleView& tw) {
  constexpr uint32_t b = V::kBottomLog;
  size_t len = size_t{1} << m;
  if (e < b)
    for (size_t g = 0; g < len; g += size_t{1} << b) V::fwd_bottom(x + g, e);
  uint32_t k = e + 1 > b + 1 ? e + 1 : b + 1;
  while (k <= m) {
    if (k + 1 <= m) {
      size_t span = size_t{1} << (k + 1);
      for (size_t b = 0; b < len; b += span) fwd_r4<V>(x + b, span / 4, tw.fwd[k], tw.fwd[k + 1]);
      k += 2;
    } else {
      size_t span = size_t{1} << k;
      for (size_t b = 0; b < len; b += span) fwd_r2<V>(x + b, span / 2, tw.fwd[k]);
      k += 1;
    }
  }
}

// Levels m..1 of a block of 2^m words, V::kBottomLog <= m <= kLeafLog, then the scaling.
template <class V>
void leaf_inv(uint32_t* x, uint32_t m, uint32_t scale, const TwiddleView& tw) {
  constexpr uint32_t b = V::kBottomLog;
  size_t len = size_t{1} << m;
  uint32_t k = m;
  while (k > b) {
    size_t span = size_t{1} << k;
    if (k >= b + 2) {
      for (size_t b = 0; b < len; b += span) inv_r4<V>(x + b, span / 4, tw.inv[k - 1], tw.inv[k]);
      k -= 2;
    } else {
      for (size_t b = 0; b < len; b += span) inv_r2<V>(x + b, span / 2, tw.inv[k]);
      k -= 1;
    }
  }
  for (size_t g = 0; g < len; g += size_t{1} << b) V::inv_bottom(x + g, scale);
}

template <class V>
void fwd_rec(uint32_t* x, const uint32_t* in, uint32_t n, uint32_t e, const TwiddleView& tw) {
  size_t len = size_t{1} << n;
  if (n <= e) {
    if (in) fill_expanded(x, in, len, e);
    return;
  }
  if (n <= kLeafLog) {
    if (in) fill_expanded(x, in, len, e);
    leaf_fwd<V>(x, n, e, tw);
    return;
  }
  if (n >= kRadix16MinLog && e + 4 <= n) {
    size_t q = len / 16;
    for (size_t j = 0; j < 16; ++j)
      fwd_rec<V>(x + j * q, in ? in + ((j * q) >> e) : nullptr, n - 4, e, tw);
    fwd_r16_run<V>(x, q, n - 4);
  } else if (e + 2 <= n) {
    size_t q = len / 4;
    for (size_t j = 0; j < 4; ++j) fwd_rec<V>(x + j * q, in ? in + ((j * q) >> e) : nullptr, n - 2, e, tw);
    if (tw.fwd[n])
      fwd_r4<V>(x, q, tw.fwd[n - 1], tw.fwd[n]);
    else
      fwd_r4_run<V>(x, q, kFwdRoots.v[n]);
  } else {
    size_t h = len / 2;
    fwd_rec<V>(x, in, n - 1, e, tw);
    fwd_rec<V>(x + h, in ? in + (h >> e) : nullptr, n - 1, e, tw);
    if (tw.fwd[n])
      fwd_r2<V>(x, h, tw.fwd[n]);
    else
      fwd_r2_run<V>(x, h, kFwdRoots.v[n]);
  }
}

template <class V>
void inv_rec(uint32_t* x, uint32_t n, uint32_t scale, const TwiddleView& tw) {
  if (n <= kLeafLog) {
    leaf_inv<V>(x, n, scale, tw);
    return;
  }
  if (n >= kRadix16MinLog) {
    size_t q = (size_t{1} << n) / 16;
    inv_r16_run<V>(x, q, n - 4);
    for (size_t j = 0; j < 16; ++j) inv_rec<V>(x + j * q, n - 4, scale, tw);
    return;
  }
  size_t q = (size_t{1} << n) / 4;
  if (tw.inv[n])
    inv_r4<V>(x, q, tw.inv[n - 1], tw.inv[n]);
  else
    inv_r4_run<V>(x, q, kInvRoots.v[n]);
  for (size_t j = 0; j < 4; ++j) inv_rec<V>(x + j * q, n - 2, scale, tw);
}

template <class V>
void mul_scalar(uint32_t* io, uint32_t s, size_t count) {
  size_t i = 0;
  V vs = V::splat(s);
  for (; i + V::kLanes <= count; i += V::kLanes) V::store(io + i, V::mul(V::load(io + i), vs));
  for (; i < count; ++i) io[i] = s_mul(io[i], s);
}

template <class V>
void mul_factors(uint32_t* io, const uint32_t* f, uint32_t s, size_t count) {
  size_t i = 0;
  V vs = V::splat(s);
  for (; i + V::kLanes <= count; i += V::kLanes)
    V::store(io + i, V::mul(V::load(io + i), V::mul(V::load(f + i), vs)));
  for (; i < count; ++i) io[i] = s_mul(io[i], s_mul(f[i], s));
}

template <class V>
uint32_t dot(const uint32_t* a, const uint32_t* b, size_t count) {
  size_t i = 0;
  V acc = V::splat(0);
  for (; i + V::kLanes <= count; i += V::kLanes) acc = V::add(acc, V::mul(V::load(a + i), V::load(b + i)));
  uint32_t lanes[V::kLanes];
  V::store(lanes, acc);
  uint32_t sum = 0;
  for (size_t l = 0; l < V::kLanes; ++l) sum = s_add(sum, lanes[l]);
  for (; i < count; ++i) sum = s_add(sum, s_mul(a[i], b[i]));
  return sum;
}

template <class V>
void forward(uint32_t* io, const uint32_t* in, uint32_t n, uint32_t e, const TwiddleView& tw) {
  if (n < V::kBottomLog) {
    if (in) fill_expanded(io, in, size_t{1} << n, e);
    scalar_fwd(io, n, e);
    return;
  }
  fwd_rec<V>(io, in, n, e, tw);
}

template <class V>
void inverse(uint32_t* io, uint32_t n, uint32_t scale, const TwiddleView& tw) {
  if (n < V::kBottomLog) {
    scalar_inv(io, n);
    mul_scalar<V>(io, scale, size_t{1} << n);
    return;
  }
  inv_rec<V>(io, n, scale, tw);
}

template <class V>
constexpr NttKernels make_kernels(const char* name) {
  return NttKernels{name, &forward<V>, &inverse<V>, &mul_factors<V>, &mul_scalar<V>, &dot<V>};
}

}  // namespace
}  // namespace ornix::ntt_detail
