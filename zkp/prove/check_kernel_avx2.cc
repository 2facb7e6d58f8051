// The check kernel on AVX2: eight Montgomery words per 256-bit register. Built with -mavx2
// where the compiler targets x86-64; run only where the processor has AVX2.
#include "zkp/prove/check_kernel.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Avx2 {
  static constexpr size_t kBlock = 1;
  static constexpr size_t kLanes = 8;
  using V = __m256i;
  static V load(const uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  static V loadu(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(uint32_t* p, V x) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), x); }
  static void storeu(uint32_t* p, V x) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x); }
  static V splat(uint32_t w) { return _mm256_set1_epi32(static_cast<int>(w)); }
  static V add(V a, V b) {
    const V s = _mm256_add_epi32(a, b);
    return _mm256_min_epu32(s, _mm256_sub_epi32(s, splat(kP)));
  }
  static V sub(V a, V b) {
    const V d = _mm256_sub_epi32(a, b);
    return _mm256_min_epu32(d, _mm256_add_epi32(d, splat(kP)));
  }
  // 64-bit values: e of the even lanes, o of the odd ones. A split value has its even lanes'
  // words in e and its odd lanes' in o, each in the low half of a 64-bit lane.
  struct W {
    V e, o;
  };
  using S = W;
  static S split(V x) { return {x, _mm256_srli_epi64(x, 32)}; }
  static S split_splat(uint32_t w) { return {splat(w), splat(w)}; }
  static W wide_mul(const S& a, const S& b) { return {_mm256_mul_epu32(a.e, b.e), _mm256_mul_epu32(a.o, b.o)}; }
  static W wide_add(const W& a, const W& b) { return {_mm256_add_epi64(a.e, b.e), _mm256_add_epi64(a.o, b.o)}; }
  static W wide_neg(const W& a) {
    const V p2 = _mm256_set1_epi64x(static_cast<long long>(uint64_t{kP} * kP));
    return {_mm256_sub_epi64(p2, a.e), _mm256_sub_epi64(p2, a.o)};
  }
  // p 2^32 off where the high half is at least p; the low half is left as it is.
  static W fold(const W& a) {
    const V p_high = _mm256_set1_epi64x(static_cast<long long>(uint64_t{kP} << 32));
    return {_mm256_min_epu32(a.e, _mm256_sub_epi32(a.e, p_high)), _mm256_min_epu32(a.o, _mm256_sub_epi32(a.o, p_high))};
  }
  // Montgomery reduction: with q = t * p^-1 mod 2^32 the low halves of t and q p agree, so
  // t / 2^32 - q p / 2^32 is t over 2^32, in (-p, p) for t below p 2^32.
  static V reduce(const W& t) {
    const V p = splat(kP), pinv = splat(kPInv);
    const V qe = _mm256_mul_epu32(_mm256_mul_epu32(t.e, pinv), p);
    const V qo = _mm256_mul_epu32(_mm256_mul_epu32(t.o, pinv), p);
    const V de = _mm256_srli_epi64(_mm256_sub_epi64(t.e, qe), 32);
    const V d = _mm256_blend_epi32(de, _mm256_sub_epi64(t.o, qo), 0xAA);
    return _mm256_min_epu32(d, _mm256_add_epi32(d, p));
  }
};

}  // namespace

void run_avx2(const Args& args, size_t first, size_t last) { TileLoop<Avx2>::run(args, first, last); }
bool have_avx2_kernel() { return true; }

}  // namespace ornix::check_kernel
#else
#include "common/fatal.h"

namespace ornix::check_kernel {
void run_avx2(const Args&, size_t, size_t) { fatal("no AVX2 check kernel in this build"); }
bool have_avx2_kernel() { return false; }
}  // namespace ornix::check_kernel
#endif
