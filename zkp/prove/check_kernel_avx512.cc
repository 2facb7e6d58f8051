// The check kernel on AVX-512: sixteen Montgomery words per 512-bit register. Built with
// -mavx512f where the compiler targets x86-64; run only where the processor has AVX-512F.
#include "zkp/prove/check_kernel.h"

#if defined(__AVX512F__)
// g++ 12 takes the undefined first operand inside the AVX-512 intrinsics for uninitialised.
#if defined(__GNUC__) && !defined(__clang__)  // a g++ warning group, unknown to clang
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "zkp/prove/check_kernel_impl.h"

namespace ornix::check_kernel {
namespace {

struct Avx512 {
  static constexpr size_t kBlock = 2;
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
  // 64-bit values: e of the even lanes, o of the odd ones. A split value has its even lanes'
  // words in e and its odd lanes' in o, each in the low half of a 64-bit lane.
  struct W {
    V e, o;
  };
  using S = W;
  static S split(V x) { return {x, odd_to_even(x)}; }
  static S split_splat(uint32_t w) { return {splat(w), splat(w)}; }
  static W wide_mul(const S& a, const S& b) { return {_mm512_mul_epu32(a.e, b.e), _mm512_mul_epu32(a.o, b.o)}; }
  static W wide_add(const W& a, const W& b) { return {_mm512_add_epi64(a.e, b.e), _mm512_add_epi64(a.o, b.o)}; }
  static W wide_neg(const W& a) {
    const V p2 = _mm512_set1_epi64(static_cast<long long>(uint64_t{kP} * kP));
    return {_mm512_sub_epi64(p2, a.e), _mm512_sub_epi64(p2, a.o)};
  }
  // p 2^32 off where the high half is at least p; the low half is left as it is.
  static W fold(const W& a) {
    const V p_high = _mm512_set1_epi64(static_cast<long long>(uint64_t{kP} << 32));
    return {_mm512_min_epu32(a.e, _mm512_sub_epi32(a.e, p_high)), _mm512_min_epu32(a.o, _mm512_sub_epi32(a.o, p_high))};
  }
  // Montgomery reduction as in the AVX2 kernel; the even lanes' results (in the odd halves)
  // join the odd lanes' with one masked move.
  static V reduce(const W& t) {
    const V p = splat(kP), pinv = splat(kPInv);
    const V de = _mm512_sub_epi64(t.e, _mm512_mul_epu32(_mm512_mul_epu32(t.e, pinv), p));
    const V dodd = _mm512_sub_epi64(t.o, _mm512_mul_epu32(_mm512_mul_epu32(t.o, pinv), p));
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
