// The check kernel on AVX2: eight Montgomery words per 256-bit register. Built with -mavx2
// where the compiler targets x86-64; run only where the processor has AVX2.
#include "zkp/prove/check_kernel.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Avx2 {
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
  // Montgomery product: with q = t * p^-1 mod 2^32 the low halves of t and q p agree, so
  // t / 2^32 - q p / 2^32 is the product over 2^32, in (-p, p).
  static V mul(V a, V b) {
    const V p = splat(kP), pinv = splat(kPInv);
    const V te = _mm256_mul_epu32(a, b);
    const V to = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    const V qe = _mm256_mul_epu32(_mm256_mul_epu32(te, pinv), p);
    const V qo = _mm256_mul_epu32(_mm256_mul_epu32(to, pinv), p);
    const V de = _mm256_srli_epi64(_mm256_sub_epi64(te, qe), 32);
    const V d = _mm256_blend_epi32(de, _mm256_sub_epi64(to, qo), 0xAA);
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
