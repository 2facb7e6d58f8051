// The AVX2 variant of the transform kernels: eight Montgomery lanes per 256-bit register.
// This file alone is compiled with -mavx2; it is only called after a run-time feature check.
#include <immintrin.h>

#include "zkp/core/ntt/ntt_kernels_impl.h"

namespace ornix::ntt_detail {
namespace {

struct Avx2Lanes {
  static constexpr size_t kLanes = 8;
  static constexpr uint32_t kBottomLog = 3;
  __m256i v;

  static Avx2Lanes load(const uint32_t* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  static void store(uint32_t* p, Avx2Lanes a) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v);
  }
  static Avx2Lanes splat(uint32_t w) { return {_mm256_set1_epi32(static_cast<int>(w))}; }

  static __m256i prime() { return _mm256_set1_epi32(static_cast<int>(kPrime)); }

  // Sums and differences of canonical values stay below 2^32; the unsigned minimum picks the
  // reduced one of r and r -/+ p.
  static Avx2Lanes add(Avx2Lanes a, Avx2Lanes b) {
    __m256i t = _mm256_add_epi32(a.v, b.v);
    return {_mm256_min_epu32(t, _mm256_sub_epi32(t, prime()))};
  }
  static Avx2Lanes sub(Avx2Lanes a, Avx2Lanes b) {
    __m256i t = _mm256_sub_epi32(a.v, b.v);
    return {_mm256_min_epu32(t, _mm256_add_epi32(t, prime()))};
  }
  // Montgomery product: with q = (a*b mod 2^32) * p^-1 mod 2^32, a*b - q*p is divisible by 2^32
  // and its high half, hi(a*b) - hi(q*p), lies in (-p, p).
  static Avx2Lanes mul(Avx2Lanes a, Avx2Lanes b) {
    const __m256i p = prime();
    const __m256i pinv = _mm256_set1_epi32(static_cast<int>(0x88000001u));
    __m256i prod_even = _mm256_mul_epu32(a.v, b.v);
    __m256i prod_odd = _mm256_mul_epu32(_mm256_srli_epi64(a.v, 32), _mm256_srli_epi64(b.v, 32));
    __m256i q_even = _mm256_mul_epu32(prod_even, pinv);
    __m256i q_odd = _mm256_mul_epu32(prod_odd, pinv);
    __m256i qp_even = _mm256_mul_epu32(q_even, p);
    __m256i qp_odd = _mm256_mul_epu32(q_odd, p);
    __m256i prod_hi = _mm256_blend_epi32(_mm256_srli_epi64(prod_even, 32), prod_odd, 0b10101010);
    __m256i qp_hi = _mm256_blend_epi32(_mm256_srli_epi64(qp_even, 32), qp_odd, 0b10101010);
    __m256i r = _mm256_sub_epi32(prod_hi, qp_hi);
    return {_mm256_min_epu32(r, _mm256_add_epi32(r, p))};
  }

  // In-register butterflies of the three lowest levels. Level k pairs lanes j and j + 2^(k-1)
  // within each run of 2^k lanes; the partner comes from a lane swap, the twiddles sit in the
  // upper lane of each pair, and a blend takes sums into the lower and differences into the
  // upper lanes.
  static __m256i swap1(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
  static __m256i swap2(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)); }
  static __m256i swap4(__m256i x) { return _mm256_permute2x128_si256(x, x, 0x01); }

  template <int kBlend>
  static __m256i fwd_level(__m256i m, __m256i swapped) {
    __m256i sum = add({m}, {swapped}).v;
    __m256i dif = sub({swapped}, {m}).v;
    return _mm256_blend_epi32(sum, dif, kBlend);
  }

  static void fwd_bottom(uint32_t* x, uint32_t e) {
    constexpr uint32_t w4 = kFwdRoots.v[2], w8 = kFwdRoots.v[3], w8c = s_mul(w4, w8);
    const __m256i t2 = _mm256_setr_epi32(kOne, kOne, kOne, w4, kOne, kOne, kOne, w4);
    const __m256i t3 = _mm256_setr_epi32(kOne, kOne, kOne, kOne, kOne, w8, w4, w8c);
    __m256i v = load(x).v;
    if (e < 1) v = fwd_level<0b10101010>(v, swap1(v));
    if (e < 2) {
      v = mul({v}, {t2}).v;
      v = fwd_level<0b11001100>(v, swap2(v));
    }
    v = mul({v}, {t3}).v;
    v = fwd_level<0b11110000>(v, swap4(v));
    store(x, {v});
  }

  static void inv_bottom(uint32_t* x, uint32_t scale) {
    constexpr uint32_t w4 = kInvRoots.v[2], w8 = kInvRoots.v[3], w8c = s_mul(w4, w8);
    const __m256i t2 = _mm256_setr_epi32(kOne, kOne, kOne, w4, kOne, kOne, kOne, w4);
    const __m256i t3 = _mm256_setr_epi32(kOne, kOne, kOne, kOne, kOne, w8, w4, w8c);
    __m256i v = load(x).v;
    v = mul({fwd_level<0b11110000>(v, swap4(v))}, {t3}).v;
    v = mul({fwd_level<0b11001100>(v, swap2(v))}, {t2}).v;
    v = fwd_level<0b10101010>(v, swap1(v));
    v = mul({v}, splat(scale)).v;
    store(x, {v});
  }
};

constexpr NttKernels kAvx2 = make_kernels<Avx2Lanes>("avx2");

}  // namespace

const NttKernels* avx2_ntt_kernels() { return &kAvx2; }

}  // namespace ornix::ntt_detail
