// The batched Poseidon2 kernels on AVX2: 8 states side by side, one state per 32-bit lane.
// Built with -mavx2 and only entered after a run-time check, so this file uses raw words and
// intrinsics only (no inline library code that another file could pick up compiled for AVX2).
#include "zkp/core/hash/poseidon2_kernels.h"

#ifdef __AVX2__

#include <immintrin.h>

#include <cstring>

#include "zkp/core/hash/poseidon2_rounds.h"

namespace ornix::poseidon2_detail {
namespace {

constexpr size_t kLanes = 8;
constexpr size_t kWidth = 24;
constexpr size_t kRate = 16;

inline __m256i odd_to_even(__m256i x) {
  return _mm256_castps_si256(_mm256_movehdup_ps(_mm256_castsi256_ps(x)));
}

// Constants reach the kernels as broadcasts from memory. The empty asm statements hide their
// values from the optimiser, which would otherwise rebuild each one from an immediate (three
// vector-pipe instructions instead of one load) or turn products by p into shift sequences.
inline __m256i broadcast(const uint32_t& word) {
  const uint32_t* p = &word;
  asm("" : "+r"(p));
  return _mm256_set1_epi32(static_cast<int>(*p));
}

inline __m256i opaque(uint32_t word) {
  __m256i v = _mm256_set1_epi32(static_cast<int>(word));
  asm("" : "+x"(v));
  return v;
}

// The S-box form is signed: a lane holds an int32 in [-p, p]. The signed Montgomery product
// of two such values stays in (-p, p) (below), so the S-box needs no correction steps.
struct AvxOps {
  using T = __m256i;

  // Inputs below p; a + b < 2^32, and the result is the smaller of a + b and a + b - p.
  static inline T add(T a, T b) { return reduce_lazy(_mm256_add_epi32(a, b)); }
  static inline T add_lazy(T a, T b) { return _mm256_add_epi32(a, b); }
  static inline T reduce_lazy(T x) {
    const T p = _mm256_set1_epi32(static_cast<int>(kP));
    return _mm256_min_epu32(x, _mm256_sub_epi32(x, p));
  }

  static inline T sbox_in_full(T x, size_t round, size_t i) {
    return _mm256_add_epi32(x, broadcast(kSigned.full[round][i]));
  }
  static inline T sbox_in_partial(T x, size_t round) {
    return _mm256_add_epi32(x, broadcast(kSigned.partial[round]));
  }
  // A signed x in (-p, p) to [0, p): x if x >= 0, else x + p, which is then the smaller word.
  static inline T sbox_out(T x) {
    const T p = _mm256_set1_epi32(static_cast<int>(kP));
    return _mm256_min_epu32(x, _mm256_add_epi32(x, p));
  }

  // Signed Montgomery product per lane: t = a * b with |t| <= p^2; q = t * p^-1 mod 2^32 taken
  // as a signed word; the low words of t and q * p agree, so (t - q * p) / 2^32 is the
  // difference of the high words, and |t - q * p| / 2^32 <= (p^2 + 2^31 p) / 2^32 < p.
  static inline T mul(T a, T b) {
    const T p = _mm256_set1_epi32(static_cast<int>(kP));
    const T pinv = _mm256_set1_epi32(static_cast<int>(kPInv));
    T t_evn = _mm256_mul_epi32(a, b);
    T t_odd = _mm256_mul_epi32(odd_to_even(a), odd_to_even(b));
    T qp_evn = _mm256_mul_epi32(_mm256_mul_epu32(t_evn, pinv), p);
    T qp_odd = _mm256_mul_epi32(_mm256_mul_epu32(t_odd, pinv), p);
    T d_evn = _mm256_sub_epi32(t_evn, qp_evn);  // difference in the odd 32-bit halves
    T d_odd = _mm256_sub_epi32(t_odd, qp_odd);
    return _mm256_blend_epi32(odd_to_even(d_evn), d_odd, 0b10101010);
  }

  // The Montgomery step on the even 32-bit lanes of a and b: the result sits in the odd
  // (high) halves.
  static inline T mont_half(T a, T b) {
    const T p = _mm256_set1_epi32(static_cast<int>(kP));
    const T pinv = _mm256_set1_epi32(static_cast<int>(kPInv));
    T t = _mm256_mul_epi32(a, b);
    return _mm256_sub_epi32(t, _mm256_mul_epi32(_mm256_mul_epu32(t, pinv), p));
  }

  // x^7 of 8 vectors in lock-step. Even and odd lanes are kept apart through the chain, each
  // intermediate moved down into the even halves once, and merged only at the end: this saves
  // the merge and re-split of every intermediate product.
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
      y[k] = _mm256_blend_epi32(odd_to_even(mont_half(xe[k], x4e[k])), mont_half(xo[k], x4o[k]),
                                0b10101010);
  }

  // Shoup's product with the canonical integer k of multiplier i, for any a below 2^32:
  // q = hi(a * floor(k 2^32 / p)) is the quotient of a * k by p or one below it, so
  // a * k - q * p, computed modulo 2^32, lies in [0, 2p). Two single-uop low products
  // replace two of the Montgomery products.
  static inline T mul_by(T a, size_t i) {
    const T p = opaque(kP);
    const T k = broadcast(kRawConstants.mul_canonical[i]);
    const T shoup = broadcast(kRawConstants.mul_shoup[i]);
    T h_evn = _mm256_mul_epu32(a, shoup);
    T h_odd = _mm256_mul_epu32(odd_to_even(a), shoup);
    T q = _mm256_blend_epi32(odd_to_even(h_evn), h_odd, 0b10101010);
    T r = _mm256_sub_epi32(_mm256_mullo_epi32(a, k), _mm256_mullo_epi32(q, p));
    return reduce_lazy(r);
  }
};

using Rounds = Poseidon2Rounds<AvxOps>;

// Transposes the 8x8 word block rows[0..8) in place.
inline void transpose8(__m256i* r) {
  __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

inline __m256i load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Eight consecutive 24-word states, permuted in place.
void permute8(uint32_t* states) {
  __m256i s[kWidth];
  for (size_t b = 0; b < 3; ++b) {
    __m256i* blk = s + 8 * b;
    for (size_t j = 0; j < kLanes; ++j) blk[j] = load(states + kWidth * j + 8 * b);
    transpose8(blk);
  }
  Rounds::permute(s);
  for (size_t b = 0; b < 3; ++b) {
    __m256i* blk = s + 8 * b;
    transpose8(blk);
    for (size_t j = 0; j < kLanes; ++j) store(states + kWidth * j + 8 * b, blk[j]);
  }
}

// Lane mask with the first `lanes` lanes set.
inline __m256i lane_mask(size_t lanes) {
  const __m256i idx = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(lanes)), idx);
}

// Digests of `lanes` (1 to 8) rows starting at matrix[0]: column c of the band is the
// vector at matrix + c * col_stride.
void hash_rows8(const uint32_t* matrix, size_t col_stride, size_t cols, size_t lanes, uint32_t* out) {
  __m256i s[kWidth];
  for (size_t i = 0; i < kWidth; ++i) s[i] = _mm256_setzero_si256();
  const bool full = lanes == kLanes;
  const __m256i mask = lane_mask(lanes);
  size_t k = 0;
  for (size_t c = 0; c < cols; ++c) {
    const uint32_t* col = matrix + c * col_stride;
    // The next band of rows in this column; too many columns for the hardware prefetcher.
    _mm_prefetch(reinterpret_cast<const char*>(col + 2 * kLanes), _MM_HINT_T0);
    s[k] = full ? load(col) : _mm256_maskload_epi32(reinterpret_cast<const int*>(col), mask);
    if (++k == kRate) {
      Rounds::permute(s);
      k = 0;
    }
  }
  if (cols == 0 || k != 0) {
    for (; k < kRate; ++k) s[k] = _mm256_setzero_si256();
    Rounds::permute(s);
  }
  transpose8(s);
  for (size_t j = 0; j < lanes; ++j) store(out + 8 * j, s[j]);
}

// Eight pairs: in holds 16 digests (pair j = digests 2j and 2j + 1), out receives 8.
void hash_pairs8(const uint32_t* in, uint32_t* out) {
  __m256i s[kWidth];
  for (size_t j = 0; j < kLanes; ++j) {
    s[j] = load(in + 16 * j);
    s[8 + j] = load(in + 16 * j + 8);
  }
  transpose8(s);
  transpose8(s + 8);
  for (size_t i = 16; i < kWidth; ++i) s[i] = _mm256_setzero_si256();
  Rounds::permute(s);
  transpose8(s);
  for (size_t j = 0; j < kLanes; ++j) store(out + 8 * j, s[j]);
}

}  // namespace

void permute_batch_avx2(uint32_t* states, size_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) permute8(states + kWidth * i);
  if (i < n) {
    alignas(32) uint32_t buf[kLanes * kWidth] = {};
    std::memcpy(buf, states + kWidth * i, (n - i) * kWidth * sizeof(uint32_t));
    permute8(buf);
    std::memcpy(states + kWidth * i, buf, (n - i) * kWidth * sizeof(uint32_t));
  }
}

void hash_rows_avx2(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                    uint32_t* out) {
  for (size_t r = 0; r < rows; r += kLanes) {
    size_t lanes = rows - r < kLanes ? rows - r : kLanes;
    hash_rows8(matrix + r, col_stride, cols, lanes, out + 8 * r);
  }
}

void hash_pairs_avx2(const uint32_t* in, size_t n, uint32_t* out) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) hash_pairs8(in + 16 * i, out + 8 * i);
  if (i < n) {
    alignas(32) uint32_t src[kLanes * 16] = {};
    alignas(32) uint32_t dst[kLanes * 8];
    std::memcpy(src, in + 16 * i, (n - i) * 16 * sizeof(uint32_t));
    hash_pairs8(src, dst);
    std::memcpy(out + 8 * i, dst, (n - i) * 8 * sizeof(uint32_t));
  }
}

}  // namespace ornix::poseidon2_detail

#else  // No AVX2 in this build: never selected at run time; the entry points forward.

namespace ornix::poseidon2_detail {

void permute_batch_avx2(uint32_t* states, size_t n) { permute_batch_scalar(states, n); }
void hash_rows_avx2(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                    uint32_t* out) {
  hash_rows_scalar(matrix, col_stride, rows, cols, out);
}
void hash_pairs_avx2(const uint32_t* in, size_t n, uint32_t* out) { hash_pairs_scalar(in, n, out); }

}  // namespace ornix::poseidon2_detail

#endif
