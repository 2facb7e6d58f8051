// The "poseidon_254" kernels on AVX-512 IFMA: eight states at a time, one per 64-bit lane.
// Built with -mavx512f -mavx512ifma and only entered after a run-time check.
//
// Inside a permutation an element is five limbs of 52 bits (one vector each) holding an
// integer congruent to v * 2^260 (mod r) for the field value v; a product is the Montgomery
// product with R = 2^260 by operand scanning over the 52-bit multiply-adds. Values are kept
// below small multiples of r rather than reduced: a product of factors below 8r is below 2r,
// since 64r < 2^260. Additions are followed by a carry pass, for the multiply-adds read only
// the low 52 bits of each limb.
#include "zkp/core/hash/poseidon254_kernels.h"

#if defined(__AVX512F__) && defined(__AVX512IFMA__)

// GCC 12's shift intrinsics trip these on their own placeholder operands.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)  // a g++ warning group, unknown to clang
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon254_rounds.h"

namespace ornix::poseidon254_detail {
namespace {

using V = __m512i;
using mont256::Limbs;

constexpr size_t kGroup = 8;  // states per vector
constexpr uint64_t kMask52 = (uint64_t(1) << 52) - 1;

// One value in 52-bit limbs, least significant first.
struct L52 {
  uint64_t l[5];
};

L52 split52(const Limbs& v) {
  return {{v[0] & kMask52, ((v[0] >> 52) | (v[1] << 12)) & kMask52, ((v[1] >> 40) | (v[2] << 24)) & kMask52,
           ((v[2] >> 28) | (v[3] << 36)) & kMask52, v[3] >> 16}};
}

// Normalised limbs of a value below 2^256.
Limbs join52(const uint64_t* l) {
  return {l[0] | (l[1] << 52), (l[1] >> 12) | (l[2] << 40), (l[2] >> 24) | (l[3] << 28), (l[3] >> 36) | (l[4] << 16)};
}

// -r^-1 mod 2^52.
constexpr uint64_t neg_inverse52(uint64_t r0) {
  uint64_t inv = 1;
  for (int i = 0; i < 7; ++i) inv *= 2 - r0 * inv;
  return (~inv + 1) & kMask52;
}

struct Tables {
  L52 round[3 * kPoseidon254Rounds];
  L52 matrix[9];
  L52 matrix_before_partial[9];
  L52 partial_round[kPoseidon254Partial];
  L52 sparse[kPoseidon254Partial][5];  // a, v1, v2, w1, w2
  L52 round_after_partial[3];
  L52 two_r, four_r;
  L52 r_squared;  // 2^520 mod r: an integer times it is that integer in 52-form
  L52 one;        // the integer 1: times it leaves 52-form
  uint64_t r[5];
  uint64_t k0;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables out;
    const Poseidon254Constants& c = poseidon254_constants();
    const Bn254Fr two52 = Bn254Fr::from_u64(uint64_t(1) << 52);
    const Bn254Fr radix = two52 * two52 * two52 * two52 * two52;  // 2^260 mod r
    auto form = [&](const Bn254Fr& x) { return split52((x * radix).canonical()); };
    for (size_t i = 0; i < c.round.size(); ++i) out.round[i] = form(c.round[i]);
    for (size_t i = 0; i < 9; ++i) {
      out.matrix[i] = form(c.matrix[i]);
      out.matrix_before_partial[i] = form(c.matrix_before_partial[i]);
    }
    for (size_t i = 0; i < kPoseidon254Partial; ++i) {
      out.partial_round[i] = form(c.partial_round[i]);
      const Poseidon254Sparse& s = c.sparse[i];
      const Bn254Fr sp[5] = {s.a, s.v1, s.v2, s.w1, s.w2};
      for (size_t j = 0; j < 5; ++j) out.sparse[i][j] = form(sp[j]);
    }
    for (size_t j = 0; j < 3; ++j) out.round_after_partial[j] = form(c.round_after_partial[j]);
    const Limbs r = Bn254Fr::kModulus;
    Limbs twice{}, four{};
    mont256::add_into(twice, r, r);
    mont256::add_into(four, twice, twice);
    out.two_r = split52(twice);
    out.four_r = split52(four);
    out.r_squared = form(radix);
    out.one = split52({1, 0, 0, 0});
    const L52 r52 = split52(r);
    std::copy(r52.l, r52.l + 5, out.r);
    out.k0 = neg_inverse52(r52.l[0]);
    return out;
  }();
  return t;
}

struct E {
  V l[5];
};

inline V bcast(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

inline E bcast(const L52& c) { return {{bcast(c.l[0]), bcast(c.l[1]), bcast(c.l[2]), bcast(c.l[3]), bcast(c.l[4])}}; }

// Carries each limb's bits above 52 into the next; the value must be below 2^260.
inline E carry(V t0, V t1, V t2, V t3, V t4) {
  const V mask = bcast(kMask52);
  t1 = _mm512_add_epi64(t1, _mm512_srli_epi64(t0, 52));
  t2 = _mm512_add_epi64(t2, _mm512_srli_epi64(t1, 52));
  t3 = _mm512_add_epi64(t3, _mm512_srli_epi64(t2, 52));
  t4 = _mm512_add_epi64(t4, _mm512_srli_epi64(t3, 52));
  return {{_mm512_and_si512(t0, mask), _mm512_and_si512(t1, mask), _mm512_and_si512(t2, mask),
           _mm512_and_si512(t3, mask), t4}};
}

inline E add(const E& a, const E& b) {
  return carry(_mm512_add_epi64(a.l[0], b.l[0]), _mm512_add_epi64(a.l[1], b.l[1]), _mm512_add_epi64(a.l[2], b.l[2]),
               _mm512_add_epi64(a.l[3], b.l[3]), _mm512_add_epi64(a.l[4], b.l[4]));
}

inline E add3(const E& a, const E& b, const E& c) {
  V s[5];
  for (int j = 0; j < 5; ++j) s[j] = _mm512_add_epi64(_mm512_add_epi64(a.l[j], b.l[j]), c.l[j]);
  return carry(s[0], s[1], s[2], s[3], s[4]);
}

// a * b / 2^260 mod r, below 2r for factors below 8r.
inline E mul(const E& a, const E& b) {
  const Tables& t = tables();
  const V zero = _mm512_setzero_si512();
  const V k0 = bcast(t.k0);
  V acc[6] = {zero, zero, zero, zero, zero, zero};
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    const V bi = b.l[i];
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[j] = _mm512_madd52lo_epu64(acc[j], a.l[j], bi);
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[j + 1] = _mm512_madd52hi_epu64(acc[j + 1], a.l[j], bi);
    const V m = _mm512_madd52lo_epu64(zero, acc[0], k0);
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[j] = _mm512_madd52lo_epu64(acc[j], m, bcast(t.r[j]));
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[j + 1] = _mm512_madd52hi_epu64(acc[j + 1], m, bcast(t.r[j]));
    // acc[0] is now a multiple of 2^52: shift the value down a limb.
    acc[1] = _mm512_add_epi64(acc[1], _mm512_srli_epi64(acc[0], 52));
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[j] = acc[j + 1];
    acc[5] = zero;
  }
  return carry(acc[0], acc[1], acc[2], acc[3], acc[4]);
}

// a^2 / 2^260 mod r, below 2r for a below 8r: the ten cross products once and doubled, the five
// squares, then the five reduction steps over the double-width value (30 + 55 multiply-adds
// instead of 105).
inline E square(const E& a) {
  const Tables& t = tables();
  const V zero = _mm512_setzero_si512();
  V acc[10] = {zero, zero, zero, zero, zero, zero, zero, zero, zero, zero};
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i)
#pragma GCC unroll 5
    for (int j = i + 1; j < 5; ++j) {
      acc[i + j] = _mm512_madd52lo_epu64(acc[i + j], a.l[i], a.l[j]);
      acc[i + j + 1] = _mm512_madd52hi_epu64(acc[i + j + 1], a.l[i], a.l[j]);
    }
#pragma GCC unroll 8
  for (int k = 1; k < 9; ++k) acc[k] = _mm512_slli_epi64(acc[k], 1);
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    acc[2 * i] = _mm512_madd52lo_epu64(acc[2 * i], a.l[i], a.l[i]);
    acc[2 * i + 1] = _mm512_madd52hi_epu64(acc[2 * i + 1], a.l[i], a.l[i]);
  }
  const V k0 = bcast(t.k0);
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    const V m = _mm512_madd52lo_epu64(zero, acc[i], k0);
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[i + j] = _mm512_madd52lo_epu64(acc[i + j], m, bcast(t.r[j]));
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) acc[i + j + 1] = _mm512_madd52hi_epu64(acc[i + j + 1], m, bcast(t.r[j]));
    // acc[i] is now a multiple of 2^52.
    acc[i + 1] = _mm512_add_epi64(acc[i + 1], _mm512_srli_epi64(acc[i], 52));
  }
  return carry(acc[5], acc[6], acc[7], acc[8], acc[9]);
}

inline E sbox(const E& x) { return square(square(square(x))); }

// x - m when that is not negative, else x; x and m normalised.
inline E subtract_if_not_below(const E& x, const L52& m) {
  const V mask = bcast(kMask52);
  V d[5];
  V borrow = _mm512_setzero_si512();
  for (int j = 0; j < 5; ++j) {
    const V v = _mm512_add_epi64(_mm512_sub_epi64(x.l[j], bcast(m.l[j])), borrow);
    borrow = _mm512_srai_epi64(v, 52);
    d[j] = j < 4 ? _mm512_and_si512(v, mask) : v;
  }
  const __mmask8 negative = _mm512_cmplt_epi64_mask(d[4], _mm512_setzero_si512());
  E out;
  for (int j = 0; j < 5; ++j) out.l[j] = _mm512_mask_blend_epi64(negative, d[j], x.l[j]);
  return out;
}

// Below 2r for a value below 8r.
inline E reduce_below_2r(const E& x) {
  const Tables& t = tables();
  return subtract_if_not_below(subtract_if_not_below(x, t.four_r), t.two_r);
}

using State = E[3];

inline void full_round(State& s, const L52* c, const L52* m) {
  E x[3];
  for (int j = 0; j < 3; ++j) x[j] = sbox(add(s[j], bcast(c[j])));
  for (int row = 0; row < 3; ++row)
    s[row] = add3(mul(bcast(m[3 * row]), x[0]), mul(bcast(m[3 * row + 1]), x[1]), mul(bcast(m[3 * row + 2]), x[2]));
}

// Eight permutations. Entry: every element below 2r (s0 below 6r). Exit: below 6r.
void permute8(State& s) {
  const Tables& t = tables();
  for (size_t r = 0; r + 1 < kPoseidon254FullHalf; ++r) full_round(s, &t.round[3 * r], t.matrix);
  full_round(s, &t.round[3 * (kPoseidon254FullHalf - 1)], t.matrix_before_partial);
  // s1 and s2 are kept below 2r through the partial rounds: each adds a product (below 2r).
  s[1] = reduce_below_2r(s[1]);
  s[2] = reduce_below_2r(s[2]);
  for (size_t i = 0; i < kPoseidon254Partial; ++i) {
    const L52* sp = t.sparse[i];
    const E x = sbox(add(s[0], bcast(t.partial_round[i])));
    s[0] = add3(mul(bcast(sp[0]), x), mul(bcast(sp[1]), s[1]), mul(bcast(sp[2]), s[2]));
    s[1] = subtract_if_not_below(add(s[1], mul(bcast(sp[3]), x)), t.two_r);
    s[2] = subtract_if_not_below(add(s[2], mul(bcast(sp[4]), x)), t.two_r);
  }
  full_round(s, t.round_after_partial, t.matrix);
  for (size_t r = kPoseidon254Rounds - kPoseidon254FullHalf + 1; r < kPoseidon254Rounds; ++r)
    full_round(s, &t.round[3 * r], t.matrix);
}

// Lanes of integers below r (lanes past `n` zero) into 52-form.
E enter(const Limbs* v, size_t n) {
  alignas(64) uint64_t limbs[5][kGroup] = {};
  for (size_t k = 0; k < n; ++k) {
    const L52 x = split52(v[k]);
    for (int j = 0; j < 5; ++j) limbs[j][k] = x.l[j];
  }
  E e;
  for (int j = 0; j < 5; ++j) e.l[j] = _mm512_load_si512(limbs[j]);
  return mul(e, bcast(tables().r_squared));
}

// The canonical values of the first `n` lanes of a value below 8r.
void leave(const E& x, size_t n, Limbs* out) {
  const E v = mul(x, bcast(tables().one));  // below 2r
  alignas(64) uint64_t limbs[5][kGroup];
  for (int j = 0; j < 5; ++j) _mm512_store_si512(limbs[j], v.l[j]);
  for (size_t k = 0; k < n; ++k) {
    const uint64_t l[5] = {limbs[0][k], limbs[1][k], limbs[2][k], limbs[3][k], limbs[4][k]};
    out[k] = join52(l);
    Limbs d{};
    if (!mont256::sub_into(d, out[k], Bn254Fr::kModulus)) out[k] = d;
  }
}

Digest digest_of(const Limbs& v) {
  std::array<uint8_t, 32> bytes;
  for (size_t i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(v[i / 8] >> (8 * (i % 8)));
  return Digest::from_bytes(bytes);
}

Limbs canonical_digest(const Digest& d) {
  const Limbs v = Bn254Fr::limbs_from_le_bytes(d.bytes());
  if (!Bn254Fr::is_canonical(v)) poseidon254_digest_to_elem(d);  // stops the process
  return v;
}

// Up to eight rows starting at `m` (row k at m[k], element c at m[c * stride + k]).
void hash_rows8(const Fp* m, size_t stride, size_t n, size_t cols, Digest* out) {
  const E zero = {{_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                   _mm512_setzero_si512()}};
  State s = {zero, zero, zero};
  size_t target = 1;
  bool pending = false;
  for (size_t start = 0; start < cols; start += kDigitsPerChunk) {
    const size_t len = std::min(kDigitsPerChunk, cols - start);
    Limbs chunks[kGroup];
    for (size_t k = 0; k < n; ++k) chunks[k] = chunk_value(m + start * stride + k, stride, len);
    s[target] = add(s[target], enter(chunks, n));
    pending = true;
    if (len < kDigitsPerChunk) break;
    if (target == 1) {
      target = 2;
    } else {
      permute8(s);
      s[1] = s[2] = zero;
      target = 1;
      pending = false;
    }
  }
  Limbs d[kGroup];
  if (pending) {
    permute8(s);
    leave(s[0], n, d);
  } else {
    for (size_t k = 0; k < n; ++k) d[k] = Limbs{};  // no chunk: the all-zero digest
    if (cols > 0) leave(s[0], n, d);
  }
  for (size_t k = 0; k < n; ++k) out[k] = digest_of(d[k]);
}

// A group of one goes the scalar way: a lone state is bound by the latency of the products, and
// the scalar product's is shorter.
void hash_rows(const Fp* matrix, size_t col_stride, size_t rows, size_t cols, Digest* out) {
  for (size_t r = 0; r < rows; r += kGroup) {
    const size_t n = std::min(kGroup, rows - r);
    if (n == 1)
      portable_kernels().hash_rows(matrix + r, col_stride, 1, cols, out + r);
    else
      hash_rows8(matrix + r, col_stride, n, cols, out + r);
  }
}

void hash_pairs(const Digest* in, size_t n, Digest* out) {
  for (size_t i = 0; i < n; i += kGroup) {
    const size_t here = std::min(kGroup, n - i);
    if (here == 1) {
      portable_kernels().hash_pairs(in + 2 * i, 1, out + i);
      continue;
    }
    Limbs left[kGroup], right[kGroup], d[kGroup];
    for (size_t k = 0; k < here; ++k) {
      left[k] = canonical_digest(in[2 * (i + k)]);
      right[k] = canonical_digest(in[2 * (i + k) + 1]);
    }
    State s = {enter(left, 0), enter(left, here), enter(right, here)};
    permute8(s);
    leave(s[0], here, d);
    for (size_t k = 0; k < here; ++k) out[i + k] = digest_of(d[k]);
  }
}

}  // namespace

// The single permutation is the portable one, for the same reason.
Kernels avx512ifma_kernels() {
  return {"avx512ifma", __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma"),
          portable_kernels().permute, &hash_rows, &hash_pairs};
}

}  // namespace ornix::poseidon254_detail

#else

namespace ornix::poseidon254_detail {
Kernels avx512ifma_kernels() { return {"avx512ifma", false, nullptr, nullptr, nullptr}; }
}  // namespace ornix::poseidon254_detail

#endif
