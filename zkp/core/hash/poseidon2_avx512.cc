// The batched Poseidon2 kernels on AVX-512: 16 states side by side, one state per 32-bit lane.
// Built with -mavx512f and only entered after a run-time check, so this file uses raw words and
// intrinsics only (no inline library code that another file could pick up compiled for it).
#include "zkp/core/hash/poseidon2_kernels.h"

#ifdef __AVX512F__

// g++ 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its flow analysis reports as uninitialised once inlined here.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)  // a g++ warning group, unknown to clang
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstring>

#include "zkp/core/hash/poseidon2_rounds.h"

namespace ornix::poseidon2_detail {
namespace {

constexpr size_t kLanes = 16;
constexpr size_t kWidth = 24;
constexpr size_t kRate = 16;

inline __m512i odd_to_even(__m512i x) {
  return _mm512_castps_si512(_mm512_movehdup_ps(_mm512_castsi512_ps(x)));
}

// The odd lanes of `evn` moved onto the even lanes, beside the odd lanes of `odd`, in one
// instruction: the same as blending odd_to_even(evn) with odd.
inline __m512i join_halves(__m512i evn, __m512i odd) {
  return _mm512_castps_si512(
      _mm512_mask_movehdup_ps(_mm512_castsi512_ps(odd), 0x5555, _mm512_castsi512_ps(evn)));
}

// Constants come in as broadcasts from memory; the empty asm hides their values from the
// optimiser, which would otherwise rebuild them from immediates.
inline __m512i broadcast(const uint32_t& word) {
  const uint32_t* p = &word;
  asm("" : "+r"(p));
  return _mm512_set1_epi32(static_cast<int>(*p));
}

inline __m512i opaque(uint32_t word) {
  __m512i v = _mm512_set1_epi32(static_cast<int>(word));
  asm("" : "+v"(v));
  return v;
}

// The same arithmetic as the AVX2 kernel (see there for the bounds), on 16 lanes: signed
// S-box form in [-p, p], signed Montgomery products, Shoup products for the multipliers.
struct Avx512Ops {
  using T = __m512i;

  static inline T add(T a, T b) { return reduce_lazy(_mm512_add_epi32(a, b)); }
  static inline T add_lazy(T a, T b) { return _mm512_add_epi32(a, b); }
  static inline T reduce_lazy(T x) {
    const T p = _mm512_set1_epi32(static_cast<int>(kP));
    return _mm512_min_epu32(x, _mm512_sub_epi32(x, p));
  }

  static inline T sbox_in_full(T x, size_t round, size_t i) {
    return _mm512_add_epi32(x, broadcast(kSigned.full[round][i]));
  }
  static inline T sbox_in_partial(T x, size_t round) {
    return _mm512_add_epi32(x, broadcast(kSigned.partial[round]));
  }
  static inline T sbox_out(T x) {
    const T p = _mm512_set1_epi32(static_cast<int>(kP));
    return _mm512_min_epu32(x, _mm512_add_epi32(x, p));
  }

  // The Montgomery step on the even 32-bit lanes of a and b: the result sits in the odd halves.
  static inline T mont_half(T a, T b) {
    const T p = _mm512_set1_epi32(static_cast<int>(kP));
    const T pinv = _mm512_set1_epi32(static_cast<int>(kPInv));
    T t = _mm512_mul_epi32(a, b);
    return _mm512_sub_epi32(t, _mm512_mul_epi32(_mm512_mul_epu32(t, pinv), p));
  }

  static inline T mul(T a, T b) {
    T d_evn = mont_half(a, b);
    T d_odd = mont_half(odd_to_even(a), odd_to_even(b));
    return join_halves(d_evn, d_odd);
  }

  // x^7 of 8 vectors in lock-step, even and odd lanes kept apart through the chain.
  static inline void pow7x8(T* y) {
    T xe[8], xo[8], x2e[8], x2o[8], x4e[8], x4o[8];
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
      xe[k] = y[k];
      xo[k] = odd_to_even(y[k]);
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
      x2e[k] = odd_to_even(mont_half(xe[k], xe[k]));
      x2o[k] = odd_to_even(mont_half(xo[k], xo[k]));
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
      x4e[k] = odd_to_even(mont_half(x2e[k], x2e[k]));
      x4o[k] = odd_to_even(mont_half(x2o[k], x2o[k]));
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) {
      x4e[k] = odd_to_even(mont_half(x2e[k], x4e[k]));
      x4o[k] = odd_to_even(mont_half(x2o[k], x4o[k]));
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k)
      y[k] = join_halves(mont_half(xe[k], x4e[k]), mont_half(xo[k], x4o[k]));
  }

  static inline T mul_by(T a, size_t i) {
    const T p = opaque(kP);
    const T k = broadcast(kRawConstants.mul_canonical[i]);
    const T shoup = broadcast(kRawConstants.mul_shoup[i]);
    T h_evn = _mm512_mul_epu32(a, shoup);
    T h_odd = _mm512_mul_epu32(odd_to_even(a), shoup);
    T q = join_halves(h_evn, h_odd);
    T r = _mm512_sub_epi32(_mm512_mullo_epi32(a, k), _mm512_mullo_epi32(q, p));
    return reduce_lazy(r);
  }
};

using Rounds = Poseidon2Rounds<Avx512Ops>;

// Word w of lane j of a group of 16 records of `words` words each, record j at src + stride * j.
inline void load_lanes(const uint32_t* src, size_t stride, size_t words, __m512i* v) {
  const __m512i idx = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                         _mm512_set1_epi32(static_cast<int>(stride)));
  for (size_t w = 0; w < words; ++w) v[w] = _mm512_i32gather_epi32(idx, src + w, 4);
}

inline void store_lanes(const __m512i* v, size_t words, size_t stride, size_t lanes, uint32_t* dst) {
  alignas(64) uint32_t tmp[kWidth][kLanes];
  for (size_t w = 0; w < words; ++w) _mm512_store_si512(tmp[w], v[w]);
  for (size_t j = 0; j < lanes; ++j)
    for (size_t w = 0; w < words; ++w) dst[stride * j + w] = tmp[w][j];
}

void permute16(uint32_t* states) {
  __m512i s[kWidth];
  load_lanes(states, kWidth, kWidth, s);
  Rounds::permute(s);
  store_lanes(s, kWidth, kWidth, kLanes, states);
}

// Digests of `lanes` (1 to 16) rows starting at matrix[0]: column c of the band is the
// vector at matrix + c * col_stride.
void hash_rows16(const uint32_t* matrix, size_t col_stride, size_t cols, size_t lanes, uint32_t* out) {
  __m512i s[kWidth];
  for (size_t i = 0; i < kWidth; ++i) s[i] = _mm512_setzero_si512();
  const __mmask16 mask = static_cast<__mmask16>((uint32_t{1} << lanes) - 1);
  size_t k = 0;
  for (size_t c = 0; c < cols; ++c) {
    const uint32_t* col = matrix + c * col_stride;
    _mm_prefetch(reinterpret_cast<const char*>(col + 2 * kLanes), _MM_HINT_T0);
    s[k] = _mm512_maskz_loadu_epi32(mask, col);
    if (++k == kRate) {
      Rounds::permute(s);
      k = 0;
    }
  }
  if (cols == 0 || k != 0) {
    for (; k < kRate; ++k) s[k] = _mm512_setzero_si512();
    Rounds::permute(s);
  }
  store_lanes(s, 8, 8, lanes, out);
}

// Sixteen pairs: in holds 32 digests (pair j = digests 2j and 2j + 1), out receives 16.
void hash_pairs16(const uint32_t* in, size_t lanes, uint32_t* out) {
  __m512i s[kWidth];
  load_lanes(in, 16, 16, s);
  for (size_t i = 16; i < kWidth; ++i) s[i] = _mm512_setzero_si512();
  Rounds::permute(s);
  store_lanes(s, 8, 8, lanes, out);
}

}  // namespace

void permute_batch_avx512(uint32_t* states, size_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) permute16(states + kWidth * i);
  if (i < n) {
    alignas(64) uint32_t buf[kLanes * kWidth] = {};
    std::memcpy(buf, states + kWidth * i, (n - i) * kWidth * sizeof(uint32_t));
    permute16(buf);
    std::memcpy(states + kWidth * i, buf, (n - i) * kWidth * sizeof(uint32_t));
  }
}

void hash_rows_avx512(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                      uint32_t* out) {
  for (size_t r = 0; r < rows; r += kLanes) {
    size_t lanes = rows - r < kLanes ? rows - r : kLanes;
    hash_rows16(matrix + r, col_stride, cols, lanes, out + 8 * r);
  }
}

void hash_pairs_avx512(const uint32_t* in, size_t n, uint32_t* out) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) hash_pairs16(in + 16 * i, kLanes, out + 8 * i);
  if (i < n) {
    alignas(64) uint32_t src[kLanes * 16] = {};
    std::memcpy(src, in + 16 * i, (n - i) * 16 * sizeof(uint32_t));
    hash_pairs16(src, n - i, out + 8 * i);
  }
}

}  // namespace ornix::poseidon2_detail

#else  // No AVX-512 in this build: never selected at run time; the entry points forward.

namespace ornix::poseidon2_detail {

void permute_batch_avx512(uint32_t* states, size_t n) { permute_batch_scalar(states, n); }
void hash_rows_avx512(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                      uint32_t* out) {
  hash_rows_scalar(matrix, col_stride, rows, cols, out);
}
void hash_pairs_avx512(const uint32_t* in, size_t n, uint32_t* out) { hash_pairs_scalar(in, n, out); }

}  // namespace ornix::poseidon2_detail

#endif
