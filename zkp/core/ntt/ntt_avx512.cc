// The AVX-512 variant of the transform kernels: sixteen Montgomery lanes per 512-bit register.
// This file alone is compiled with -mavx512f; it is only called after a run-time feature check.
// g++ 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its flow analysis reports as uninitialised once inlined here.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)  // a g++ warning group, unknown to clang
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "zkp/core/ntt/ntt_kernels_impl.h"

namespace ornix::ntt_detail {
namespace {

// Twiddles of the levels 2, 3 and 4 of a group of sixteen words in the upper lane of each pair
// (one elsewhere), as constant words.
struct BottomWords {
  uint32_t t2[16], t3[16], t4[16];
};

constexpr BottomWords bottom_words(const RootWords& roots) {
  BottomWords b{};
  for (uint32_t i = 0; i < 16; ++i) {
    // Lane i is the upper lane of a level-k pair when bit k-1 of i is set; its twiddle is
    // w_k^(i mod 2^(k-1)).
    b.t2[i] = (i & 2) ? s_pow(roots.v[2], i & 1) : kOne;
    b.t3[i] = (i & 4) ? s_pow(roots.v[3], i & 3) : kOne;
    b.t4[i] = (i & 8) ? s_pow(roots.v[4], i & 7) : kOne;
  }
  return b;
}

constexpr BottomWords kFwdBottom = bottom_words(kFwdRoots);
constexpr BottomWords kInvBottom = bottom_words(kInvRoots);

struct Avx512Lanes {
  static constexpr size_t kLanes = 16;
  static constexpr uint32_t kBottomLog = 4;
  __m512i v;

  static Avx512Lanes load(const uint32_t* p) { return {_mm512_loadu_si512(p)}; }
  static void store(uint32_t* p, Avx512Lanes a) { _mm512_storeu_si512(p, a.v); }
  static Avx512Lanes splat(uint32_t w) { return {_mm512_set1_epi32(static_cast<int>(w))}; }

  static __m512i prime() { return _mm512_set1_epi32(static_cast<int>(kPrime)); }

  // Sums and differences of canonical values stay below 2^32; the unsigned minimum picks the
  // reduced one of r and r -/+ p.
  static Avx512Lanes add(Avx512Lanes a, Avx512Lanes b) {
    __m512i t = _mm512_add_epi32(a.v, b.v);
    return {_mm512_min_epu32(t, _mm512_sub_epi32(t, prime()))};
  }
  static Avx512Lanes sub(Avx512Lanes a, Avx512Lanes b) {
    __m512i t = _mm512_sub_epi32(a.v, b.v);
    return {_mm512_min_epu32(t, _mm512_add_epi32(t, prime()))};
  }

  // Lane 2i+1 copied onto lane 2i: the odd lanes, or the upper halves of 64-bit products, where
  // the even lanes can multiply them.
  static __m512i odd_to_even(__m512i x) {
    return _mm512_castps_si512(_mm512_movehdup_ps(_mm512_castsi512_ps(x)));
  }
  // The upper halves of the 64-bit products in both lane sets: the even products' moved down
  // into the even lanes, the odd products' already in the odd ones.
  static __m512i high_halves(__m512i even, __m512i odd) {
    return _mm512_castps_si512(
        _mm512_mask_movehdup_ps(_mm512_castsi512_ps(odd), 0x5555, _mm512_castsi512_ps(even)));
  }

  // Montgomery product, as in the AVX2 variant: with q = (a*b mod 2^32) * p^-1 mod 2^32,
  // hi(a*b) - hi(q*p) lies in (-p, p); a borrow adds p back.
  static Avx512Lanes mul(Avx512Lanes a, Avx512Lanes b) {
    const __m512i p = prime();
    const __m512i pinv = _mm512_set1_epi32(static_cast<int>(0x88000001u));
    __m512i prod_even = _mm512_mul_epu32(a.v, b.v);
    __m512i prod_odd = _mm512_mul_epu32(odd_to_even(a.v), odd_to_even(b.v));
    __m512i qp_even = _mm512_mul_epu32(_mm512_mul_epu32(prod_even, pinv), p);
    __m512i qp_odd = _mm512_mul_epu32(_mm512_mul_epu32(prod_odd, pinv), p);
    __m512i prod_hi = high_halves(prod_even, prod_odd);
    __m512i qp_hi = high_halves(qp_even, qp_odd);
    __m512i r = _mm512_sub_epi32(prod_hi, qp_hi);
    __mmask16 borrow = _mm512_cmplt_epu32_mask(prod_hi, qp_hi);
    return {_mm512_mask_add_epi32(r, borrow, r, p)};
  }

  // In-register butterflies of the four lowest levels, laid out as in the AVX2 variant: level k
  // pairs lanes j and j + 2^(k-1) within each run of 2^k lanes, the twiddles sit in the upper
  // lane of each pair, and a masked blend takes sums into the lower and differences into the
  // upper lanes.
  static __m512i swap1(__m512i x) { return _mm512_shuffle_epi32(x, _MM_PERM_CDAB); }
  static __m512i swap2(__m512i x) { return _mm512_shuffle_epi32(x, _MM_PERM_BADC); }
  static __m512i swap4(__m512i x) { return _mm512_shuffle_i32x4(x, x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static __m512i swap8(__m512i x) { return _mm512_shuffle_i32x4(x, x, _MM_SHUFFLE(1, 0, 3, 2)); }

  struct BottomTwiddles {
    __m512i t2, t3, t4;
    static BottomTwiddles load(const BottomWords& b) {
      return {_mm512_loadu_si512(b.t2), _mm512_loadu_si512(b.t3), _mm512_loadu_si512(b.t4)};
    }
  };

  template <__mmask16 kUpper>
  static __m512i level(__m512i m, __m512i swapped) {
    __m512i sum = add({m}, {swapped}).v;
    __m512i dif = sub({swapped}, {m}).v;
    return _mm512_mask_blend_epi32(kUpper, sum, dif);
  }

  static void fwd_bottom(uint32_t* x, uint32_t e) {
    const BottomTwiddles tw = BottomTwiddles::load(kFwdBottom);
    __m512i v = load(x).v;
    if (e < 1) v = level<0xAAAA>(v, swap1(v));
    if (e < 2) {
      v = mul({v}, {tw.t2}).v;
      v = level<0xCCCC>(v, swap2(v));
    }
    if (e < 3) {
      v = mul({v}, {tw.t3}).v;
      v = level<0xF0F0>(v, swap4(v));
    }
    v = mul({v}, {tw.t4}).v;
    v = level<0xFF00>(v, swap8(v));
    store(x, {v});
  }

  static void inv_bottom(uint32_t* x, uint32_t scale) {
    const BottomTwiddles tw = BottomTwiddles::load(kInvBottom);
    __m512i v = load(x).v;
    v = mul({level<0xFF00>(v, swap8(v))}, {tw.t4}).v;
    v = mul({level<0xF0F0>(v, swap4(v))}, {tw.t3}).v;
    v = mul({level<0xCCCC>(v, swap2(v))}, {tw.t2}).v;
    v = level<0xAAAA>(v, swap1(v));
    v = mul({v}, splat(scale)).v;
    store(x, {v});
  }
};

constexpr NttKernels kAvx512 = make_kernels<Avx512Lanes>("avx512");

}  // namespace

const NttKernels* avx512_ntt_kernels() { return &kAvx512; }

}  // namespace ornix::ntt_detail
