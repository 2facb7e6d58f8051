// The batched Poseidon2 kernels on AVX-512 IFMA: 16 states at a time as two groups of 8, one
// state per 64-bit lane; the groups take turns in the full rounds, so that one fills the
// other's gaps, and go one after the other through the partial rounds.
// Built with -mavx512f -mavx512vl -mavx512ifma and only entered after a run-time check, so this
// file uses raw words and intrinsics only.
//
// Inside a permutation an element is a non-negative integer below 2^52 congruent to v * 2^52
// (mod p) for the field value v ("52-form"); it need not be reduced. The 52-bit multiply-adds
// give a Montgomery product with R = 2^52 in four instructions and no correction step (three
// when one factor is odd and the other nonzero), and the headroom of 64-bit lanes lets the
// linear layers add without any reduction.
#include "zkp/core/hash/poseidon2_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512IFMA__)

#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)  // a g++ warning group, unknown to clang
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstring>

#include "zkp/core/hash/poseidon2_ifma_constants.h"

namespace ornix::poseidon2_detail {
namespace {

using V = __m512i;

constexpr size_t kGroup = 8;    // states per vector
constexpr size_t kLanes = 16;   // states per call: two groups
constexpr size_t kWidth = 24;
constexpr size_t kRate = 16;
constexpr size_t kHalf = kPoseidon2FullRoundsHalf;
constexpr size_t kPartial = kPoseidon2PartialRounds;

// The constants, reached through a pointer the optimiser cannot see through: it would otherwise
// build each one from an immediate in a general register and broadcast it from there (a vector
// instruction) instead of folding a broadcast load into the instruction that uses it.
inline const IfmaConstants& constants() {
  const IfmaConstants* c = &kIfmaConstants;
  asm("" : "+r"(c));
  return *c;
}

inline V bc(const uint64_t& word) { return _mm512_set1_epi64(static_cast<long long>(word)); }

inline V zero() { return _mm512_setzero_si512(); }
inline V madd_lo(V acc, V a, V b) { return _mm512_madd52lo_epu64(acc, a, b); }
inline V madd_hi(V acc, V a, V b) { return _mm512_madd52hi_epu64(acc, a, b); }

// The multiplier of a Montgomery product by b: b * p^-1 modulo 2^52.
inline V quotient_factor(V b, V p_inv) { return madd_lo(zero(), b, p_inv); }

// acc + (a * b - q * p) / 2^52 with q = a * bq mod 2^52, bq = quotient_factor(b): q * p and a * b
// agree in their low 52 bits, so the division is exact, and the result lies in
// (acc - p, acc + a * b / 2^52). It is congruent to acc + a * b / 2^52 modulo p. Inputs below
// 2^52.
inline V mont(V a, V b, V bq, V acc, V p) {
  V q = madd_lo(zero(), a, bq);
  V g = madd_hi(zero(), q, p);
  return _mm512_sub_epi64(madd_hi(acc, a, b), g);
}

// acc - 1 + (a * d + q * p) / 2^52 for a diagonal entry d (odd) and 0 < a < 2^52: with
// q = a * (-d * p^-1) mod 2^52 the low 52 bits of a * d and q * p are nonzero (d odd, a below
// 2^52) and sum to 2^52, so the high parts and that carry give the exact quotient. Three
// multiply-adds and no subtraction; the result lies in [acc, acc + p + a * d / 2^52).
inline V mul_diag(V a, V d, V dq, V acc, V p) {
  V q = madd_lo(zero(), a, dq);
  return madd_hi(madd_hi(acc, a, d), q, p);
}

// The constants every S-box uses, held in registers.
struct SboxRegs {
  V p, p_inv, minus_p_inv, one;
};

inline SboxRegs sbox_regs(const IfmaConstants& c) { return {bc(c.p), bc(c.p_inv), bc(c.minus_p_inv), bc(c.one)}; }

// acc - 1 + x^7 (acc at least 1): x is first made odd (p added where it is even), so that every
// product with x has nonzero low bits and takes mul_diag's three multiply-adds: x^2 = x * x,
// x^3 = x^2 * x, x^6 = x^3 * x^3 (four, as an ordinary product), x^7 = x^6 * x. Odd, x is
// also nonzero, as mul_diag needs. The result lies in [acc, acc + p + 2^27) for x below 2^47.
inline V pow7(V x, V acc, const SboxRegs& k) {
  x = _mm512_mask_add_epi64(x, _mm512_testn_epi64_mask(x, k.one), x, k.p);
  V xn = madd_lo(zero(), x, k.minus_p_inv);
  V x2 = mul_diag(x, x, xn, k.one, k.p);
  V x3 = mul_diag(x2, x, xn, k.one, k.p);
  V x6 = mont(x3, x3, quotient_factor(x3, k.p_inv), k.p, k.p);
  return mul_diag(x6, x, xn, acc, k.p);
}

// The 4x4 block: t0 = x0 + x1; t1 = x2 + x3; t2 = 2x1 + t1; t3 = 2x3 + t0;
// t4 = 4t1 + t3; t5 = 4t0 + t2; result (t3 + t5, t5, t2 + t4, t4). No reduction: the
// outputs stay below 16 times the largest input.
inline void block4(V* x, const IfmaConstants& c) {
  const V two = bc(c.two), four = bc(c.four);
  V t0 = _mm512_add_epi64(x[0], x[1]);
  V t1 = _mm512_add_epi64(x[2], x[3]);
  V t2 = madd_lo(t1, x[1], two);
  V t3 = madd_lo(t0, x[3], two);
  V t4 = madd_lo(t3, t1, four);
  V t5 = madd_lo(t2, t0, four);
  x[0] = _mm512_add_epi64(t3, t5);
  x[1] = t5;
  x[2] = _mm512_add_epi64(t2, t4);
  x[3] = t4;
}

// Six 4x4 blocks, then every k-th element gets the sum of all k-th elements: outputs below
// 112 times the largest input.
inline void external_layer(V* s, const IfmaConstants& c) {
#pragma GCC unroll 6
  for (size_t g = 0; g < 6; ++g) block4(s + 4 * g, c);
#pragma GCC unroll 4
  for (size_t k = 0; k < 4; ++k) {
    V sum = _mm512_add_epi64(_mm512_add_epi64(_mm512_add_epi64(s[k], s[4 + k]),
                                              _mm512_add_epi64(s[8 + k], s[12 + k])),
                             _mm512_add_epi64(s[16 + k], s[20 + k]));
#pragma GCC unroll 6
    for (size_t g = 0; g < 6; ++g) s[4 * g + k] = _mm512_add_epi64(s[4 * g + k], sum);
  }
}

// A full round; acc holds, per element, 1 plus the constant the next step adds after this
// round's linear layer, carried back through that layer. One copy of the code serves all
// eight rounds.
__attribute__((noinline)) void full_round(V* s, const uint64_t* acc, const IfmaConstants& c) {
  const SboxRegs k = sbox_regs(c);
#pragma GCC unroll 24
  for (size_t i = 0; i < kWidth; ++i) s[i] = pow7(s[i], bc(acc[i]), k);
  external_layer(s, c);
}

// Sum of the 23 elements s[1..23].
__attribute__((always_inline)) inline V sum23(const V* s) {
  V p[12];
#pragma GCC unroll 11
  for (size_t i = 0; i < 11; ++i) p[i] = _mm512_add_epi64(s[1 + 2 * i], s[2 + 2 * i]);
  p[11] = s[23];
#pragma GCC unroll 6
  for (size_t i = 0; i < 6; ++i) p[i] = _mm512_add_epi64(p[2 * i], p[2 * i + 1]);
  return _mm512_add_epi64(_mm512_add_epi64(_mm512_add_epi64(p[0], p[1]), _mm512_add_epi64(p[2], p[3])),
                          _mm512_add_epi64(p[4], p[5]));
}

// x + 1 mod p up to one p: x + 1 - q * p with q = floor(x * floor(2^52 / p) / 2^52), which is
// floor(x / p) or one below, for x below 2^52; the result lies in [1, 2p]. (The 1 rides in the
// accumulator of q * p, as 2^64 - 1.)
inline V reduce_small_plus_one(V x, V p, const IfmaConstants& c) {
  V q = madd_hi(zero(), x, bc(c.shoup_one));
  return _mm512_sub_epi64(x, madd_lo(bc(c.minus_one), q, p));
}

// One partial round of one group: y is this round's S-box output (plus p, so in
// (p, 2p + 2^28)), and rest the sum of elements 1-23; both are replaced by the next round's.
// With sigma the round's sum y + rest, element i >= 1 becomes mul_diag with accumulator
// sigma + 1, in [sigma + 1, sigma + p + 2^19), so every element stays positive and below 5p
// and their sum below 2^37 without a reduction; only the sum is brought below 2p once per
// round. Element 0 becomes D(0) y + sigma = (D(0) + 1) y + rest, which needs no sigma: the
// next S-box starts from it, with the next round's constant, while this round's elements are
// updated.
__attribute__((always_inline)) inline void partial_round(V* s, V& rest, V& y, size_t r, const SboxRegs& k,
                                                       const IfmaConstants& c) {
  const V p = k.p;
  const V rest1 = reduce_small_plus_one(rest, p, c);  // rest + 1, in [1, 2p]
  const V sigma1 = _mm512_add_epi64(y, rest1);
  const V x = mul_diag(y, bc(c.diag0_plus_one), bc(c.diag0_plus_one_q),
                       _mm512_add_epi64(rest1, bc(c.partial_next[r])), p);
  if (r + 1 < kPartial) {
    y = pow7(x, bc(c.p_plus_one), k);
  } else {
    s[0] = x;
  }
#pragma GCC unroll 23
  for (size_t i = 1; i < kWidth; ++i) s[i] = mul_diag(s[i], bc(c.diag[i]), bc(c.diag_q[i]), sigma1, p);
  rest = sum23(s);
}

// The partial rounds (S-box on element 0, then x(i) -> D(i) * x(i) + sum) of one group, its
// state held in registers throughout: loads and stores cost more here than the latency of the
// S-box chain, which the element updates fill.
__attribute__((noinline)) void partial_rounds(V* io, const IfmaConstants& c) {
  const SboxRegs k = sbox_regs(c);
  V s[kWidth];
#pragma GCC unroll 24
  for (size_t i = 0; i < kWidth; ++i) s[i] = io[i];
  V rest = sum23(s);
  V y = pow7(s[0], bc(c.p_plus_one), k);
  for (size_t r = 0; r < kPartial; ++r) partial_round(s, rest, y, r, k, c);
#pragma GCC unroll 24
  for (size_t i = 0; i < kWidth; ++i) io[i] = s[i];
}

inline void add_constants(V* s, const uint64_t* k, size_t n) {
#pragma GCC unroll 24
  for (size_t i = 0; i < n; ++i) s[i] = _mm512_add_epi64(s[i], bc(k[i]));
}

// From Montgomery words (below 2^32) to 52-form, plus the first round's carried constant.
inline V to_52(V w, const uint64_t& acc, const IfmaConstants& c) {
  return mont(w, bc(c.to52), bc(c.to52_q), bc(acc), bc(c.p));
}

// From 52-form (a positive value) to canonical Montgomery words.
inline V from_52(V x, const IfmaConstants& c) {
  V m = mul_diag(x, bc(c.from52), bc(c.from52_q), bc(c.one), bc(c.p));  // in (0, p + 2^18)
  return _mm512_min_epu64(m, _mm512_sub_epi64(m, bc(c.p)));
}

// The permutation on two groups in 52-form whose first full round's constant is already
// added. The groups take turns in the full rounds, so that one fills the other's gaps.
void permute_52(V (*s)[kWidth], const IfmaConstants& c) {
  external_layer(s[0], c);
  external_layer(s[1], c);
  for (size_t r = 0; r < kHalf; ++r) {
    full_round(s[0], c.full_acc[r], c);
    full_round(s[1], c.full_acc[r], c);
  }
  partial_rounds(s[0], c);
  partial_rounds(s[1], c);
  add_constants(s[0], c.after_partial, kWidth);
  add_constants(s[1], c.after_partial, kWidth);
  for (size_t r = kHalf; r < 2 * kHalf; ++r) {
    full_round(s[0], c.full_acc[r], c);
    full_round(s[1], c.full_acc[r], c);
  }
}

// Transposes the 8x8 matrix of 64-bit words r[0..8) in place.
inline void transpose8x8(V* r) {
  V t[8], u[8];
#pragma GCC unroll 4
  for (size_t i = 0; i < 8; i += 2) {
    t[i] = _mm512_unpacklo_epi64(r[i], r[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi64(r[i], r[i + 1]);
  }
#pragma GCC unroll 2
  for (size_t i = 0; i < 8; i += 4) {
    u[i] = _mm512_shuffle_i64x2(t[i], t[i + 2], 0x88);
    u[i + 1] = _mm512_shuffle_i64x2(t[i], t[i + 2], 0xDD);
    u[i + 2] = _mm512_shuffle_i64x2(t[i + 1], t[i + 3], 0x88);
    u[i + 3] = _mm512_shuffle_i64x2(t[i + 1], t[i + 3], 0xDD);
  }
  r[0] = _mm512_shuffle_i64x2(u[0], u[4], 0x88);
  r[4] = _mm512_shuffle_i64x2(u[0], u[4], 0xDD);
  r[2] = _mm512_shuffle_i64x2(u[1], u[5], 0x88);
  r[6] = _mm512_shuffle_i64x2(u[1], u[5], 0xDD);
  r[1] = _mm512_shuffle_i64x2(u[2], u[6], 0x88);
  r[5] = _mm512_shuffle_i64x2(u[2], u[6], 0xDD);
  r[3] = _mm512_shuffle_i64x2(u[3], u[7], 0x88);
  r[7] = _mm512_shuffle_i64x2(u[3], u[7], 0xDD);
}

// The first `words` (8 or 16) elements of a group as canonical Montgomery words, record j's in
// rows[j]: word pairs packed into 64-bit words, then transposed.
inline void pack_rows(const V* s, size_t words, V* rows, const IfmaConstants& c) {
  const V pair = _mm512_setr_epi32(0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30);
#pragma GCC unroll 8
  for (size_t m = 0; m < 8; ++m)
    rows[m] = 2 * m < words ? _mm512_permutex2var_epi32(from_52(s[2 * m], c), pair, from_52(s[2 * m + 1], c))
                            : zero();
  transpose8x8(rows);
}

// The first `words` (8, 16 or 24) elements of a group as canonical Montgomery words of `lanes`
// records, `stride` words apart.
inline void store_group(const V* s, size_t words, size_t stride, size_t lanes, uint32_t* dst,
                        const IfmaConstants& c) {
  for (size_t w = 0; w < words; w += 16) {
    const size_t n = words - w < 16 ? words - w : 16;  // 8 or 16 words in this block
    V rows[8];
    pack_rows(s + w, n, rows, c);
    const __mmask16 mask = static_cast<__mmask16>((uint32_t{1} << n) - 1);
    for (size_t j = 0; j < lanes; ++j) _mm512_mask_storeu_epi32(dst + stride * j + w, mask, rows[j]);
  }
}

// Loads `words` (16 or 24) words of 8 records `stride` words apart into 52-form, the rest of
// the 24 elements zero, with the first round's carried constant added: blocks of 16 and 8
// words of each record, transposed into word pairs, then split.
inline void load_group(const uint32_t* src, size_t stride, size_t words, V* s, const IfmaConstants& c) {
  const V low = _mm512_set1_epi64(0xFFFFFFFF);
  for (size_t w = 0; w < words; w += 16) {
    const size_t n = words - w < 16 ? words - w : 16;
    const __mmask16 mask = static_cast<__mmask16>((uint32_t{1} << n) - 1);
    V rows[8];
#pragma GCC unroll 8
    for (size_t j = 0; j < 8; ++j) rows[j] = _mm512_maskz_loadu_epi32(mask, src + stride * j + w);
    transpose8x8(rows);
#pragma GCC unroll 8
    for (size_t m = 0; m < 8; ++m) {
      if (2 * m >= n) break;
      s[w + 2 * m] = to_52(_mm512_and_si512(rows[m], low), c.first_acc[w + 2 * m], c);
      s[w + 2 * m + 1] = to_52(_mm512_srli_epi64(rows[m], 32), c.first_acc[w + 2 * m + 1], c);
    }
  }
#pragma GCC unroll 24
  for (size_t w = words; w < kWidth; ++w) s[w] = bc(c.first_c[w]);
}

// Sixteen records of `words` words (`stride` apart), permuted as the first words of zero-padded
// states; the first `out_words` words of the first `lanes` results are written `out_stride`
// apart.
void permute_records(const uint32_t* in, size_t stride, size_t words, size_t lanes, uint32_t* out,
                     size_t out_words, size_t out_stride) {
  const IfmaConstants& c = constants();
  V s[2][kWidth];
  load_group(in, stride, words, s[0], c);
  load_group(in + kGroup * stride, stride, words, s[1], c);
  permute_52(s, c);
  store_group(s[0], out_words, out_stride, lanes < kGroup ? lanes : kGroup, out, c);
  if (lanes > kGroup) store_group(s[1], out_words, out_stride, lanes - kGroup, out + kGroup * out_stride, c);
}

// Absorbs the block in s[0..k) of a group (Montgomery words; zero padding after them):
// converts it and, after the first block, carries the capacity over in 52-form.
inline void absorb(V* s, size_t k, bool first, const IfmaConstants& c) {
  for (size_t i = 0; i < k; ++i) s[i] = to_52(s[i], c.first_acc[i], c);
  for (size_t i = k; i < kRate; ++i) s[i] = bc(c.first_c[i]);
  if (first) {
    for (size_t i = kRate; i < kWidth; ++i) s[i] = bc(c.first_c[i]);
  } else {
    add_constants(s + kRate, c.first_c + kRate, kWidth - kRate);
  }
}

// Digests of `lanes` (1 to 16) rows starting at matrix[0]: column c of the band is the vector
// at matrix + c * col_stride; rows 0-7 form one group, rows 8-15 the other.
void hash_rows16(const uint32_t* matrix, size_t col_stride, size_t cols, size_t lanes, uint32_t* out) {
  const IfmaConstants& c = constants();
  V s[2][kWidth];
  const __mmask8 mask_a = static_cast<__mmask8>(lanes >= kGroup ? 0xFF : (1u << lanes) - 1);
  const __mmask8 mask_b = static_cast<__mmask8>(lanes <= kGroup ? 0 : (1u << (lanes - kGroup)) - 1);
  size_t k = 0;
  bool first = true;
  for (size_t col = 0; col < cols; ++col) {
    const uint32_t* src = matrix + col * col_stride;
    _mm_prefetch(reinterpret_cast<const char*>(src + 2 * kLanes), _MM_HINT_T0);
    s[0][k] = _mm512_maskz_cvtepu32_epi64(mask_a, _mm256_maskz_loadu_epi32(mask_a, src));
    s[1][k] = _mm512_maskz_cvtepu32_epi64(mask_b, _mm256_maskz_loadu_epi32(mask_b, src + kGroup));
    if (++k == kRate) {
      absorb(s[0], kRate, first, c);
      absorb(s[1], kRate, first, c);
      permute_52(s, c);
      first = false;
      k = 0;
    }
  }
  if (cols == 0 || k != 0) {
    absorb(s[0], k, first, c);
    absorb(s[1], k, first, c);
    permute_52(s, c);
  }
  store_group(s[0], 8, 8, lanes < kGroup ? lanes : kGroup, out, c);
  if (lanes > kGroup) store_group(s[1], 8, 8, lanes - kGroup, out + 8 * kGroup, c);
}

}  // namespace

void permute_batch_avx512ifma(uint32_t* states, size_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    permute_records(states + kWidth * i, kWidth, kWidth, kLanes, states + kWidth * i, kWidth, kWidth);
  if (i < n) {
    alignas(64) uint32_t buf[kLanes * kWidth] = {};
    std::memcpy(buf, states + kWidth * i, (n - i) * kWidth * sizeof(uint32_t));
    permute_records(buf, kWidth, kWidth, kLanes, buf, kWidth, kWidth);
    std::memcpy(states + kWidth * i, buf, (n - i) * kWidth * sizeof(uint32_t));
  }
}

void hash_rows_avx512ifma(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                          uint32_t* out) {
  for (size_t r = 0; r < rows; r += kLanes) {
    size_t lanes = rows - r < kLanes ? rows - r : kLanes;
    hash_rows16(matrix + r, col_stride, cols, lanes, out + 8 * r);
  }
}

// Pairs of digests side by side are 16-word records; a parent is the first 8 words of the
// permuted, zero-padded state.
void hash_pairs_avx512ifma(const uint32_t* in, size_t n, uint32_t* out) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) permute_records(in + 16 * i, 16, 16, kLanes, out + 8 * i, 8, 8);
  if (i < n) {
    alignas(64) uint32_t src[kLanes * 16] = {};
    std::memcpy(src, in + 16 * i, (n - i) * 16 * sizeof(uint32_t));
    permute_records(src, 16, 16, n - i, out + 8 * i, 8, 8);
  }
}

}  // namespace ornix::poseidon2_detail

#else  // No AVX-512 IFMA in this build: never selected at run time; the entry points forward.

namespace ornix::poseidon2_detail {

void permute_batch_avx512ifma(uint32_t* states, size_t n) { permute_batch_scalar(states, n); }
void hash_rows_avx512ifma(const uint32_t* matrix, size_t col_stride, size_t rows, size_t cols,
                          uint32_t* out) {
  hash_rows_scalar(matrix, col_stride, rows, cols, out);
}
void hash_pairs_avx512ifma(const uint32_t* in, size_t n, uint32_t* out) {
  hash_pairs_scalar(in, n, out);
}

}  // namespace ornix::poseidon2_detail

#endif
