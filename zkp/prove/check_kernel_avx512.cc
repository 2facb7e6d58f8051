// The check kernel on AVX-512: sixteen Montgomery words per 512-bit register. Built with
// -mavx512f where the compiler targets x86-64; run only where the processor has AVX-512F.
#include "zkp/prove/check_kernel.h"

#if defined(__AVX512F__)
// g++ 12 takes the undefined first operand inside the AVX-512 intrinsics for uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Avx512 {
  static constexpr size_t kLanes = 16;
  using V = __m512i;
  static V load(const uint32_t* p) { return _mm512_load_si512(p); }
  static V loadu(const uint32_t* p) { return _mm512_loadu_si512(p); }
  static void store(uint32_t* p, V x) { _mm512_store_si512(p, x); }
  static void storeu(uint32_t* p, V x) { _mm512_storeu_si512(p, x); }
  static V splat(uint32_t w) { return _mm512_set1_epi32(static_cast<int>(w)); }
  static V add(V a, V b) {
    const V s = _mm512_add_epi32(a, b);
    return _mm512_min_epu32(s, _mm512_sub_epi32(s, splat(kP)));
  }
  static V sub(V a, V b) {
    const V d = _mm512_sub_epi32(a, b);
    return _mm512_min_epu32(d, _mm512_add_epi32(d, splat(kP)));
  }
  // The odd lanes moved onto the even ones.
  static V odd_to_even(V x) { return _mm512_castps_si512(_mm512_movehdup_ps(_mm512_castsi512_ps(x))); }
  // Montgomery product as in the AVX2 kernel; the even lanes' results (in the odd halves)
  // join the odd lanes' with one masked move.
  static V mul(V a, V b) {
    const V p = splat(kP), pinv = splat(kPInv);
    const V te = _mm512_mul_epu32(a, b);
    const V to = _mm512_mul_epu32(odd_to_even(a), odd_to_even(b));
    const V de = _mm512_sub_epi64(te, _mm512_mul_epu32(_mm512_mul_epu32(te, pinv), p));
    const V dodd = _mm512_sub_epi64(to, _mm512_mul_epu32(_mm512_mul_epu32(to, pinv), p));
    const V d = _mm512_castps_si512(
        _mm512_mask_movehdup_ps(_mm512_castsi512_ps(dodd), 0x5555, _mm512_castsi512_ps(de)));
    return _mm512_min_epu32(d, _mm512_add_epi32(d, p));
  }
};

}  // namespace

void run_avx512(const Args& args, size_t first, size_t last) { TileLoop<Avx512>::run(args, first, last); }
bool have_avx512_kernel() { return true; }

}  // namespace ornix::check_kernel
#else
#include "common/fatal.h"

namespace ornix::check_kernel {
void run_avx512(const Args&, size_t, size_t) { fatal("no AVX-512 check kernel in this build"); }
bool have_avx512_kernel() { return false; }
}  // namespace ornix::check_kernel
#endif
