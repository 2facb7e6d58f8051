/*
 * Tests the public chunked transforms against direct DFT sums, hand-checked values and round
 * trips. It also covers the roots-of-unity tables, bit reversal, expansion, chunks too small or
 * partial, and the fatal errors on bad sizes. Evaluation takes coefficients in bit-reversed order
 * and returns values in natural order. Interpolation goes the other way and includes the 1/size
 * factor, so each undoes the other when e = 0.
 */
#include "zkp/core/ntt/ntt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zkp/core/ntt/bit_reverse.h"

namespace ornix {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// Builds elements from canonical values, the same form as_u32 returns.
std::vector<Fp> canonical(std::initializer_list<uint32_t> values) {
  std::vector<Fp> v;
  for (uint32_t x : values) v.push_back(Fp(x));
  return v;
}

std::vector<Fp> random_elems(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Fp> v(n);
  for (auto& x : v) x = Fp::from_u64(rng());
  return v;
}

// The value at ω_n^j of the polynomial whose coefficient k sits at position rev_(n-e)(k)·2^e.
std::vector<Fp> naive_evaluate(const std::vector<Fp>& chunk, uint32_t n, uint32_t e) {
  // Direct O(size·m) sum. For n = 2, e = 1 there are m = 2 coefficients, read from positions
  // rev_1(0)·2 = 0 and rev_1(1)·2 = 2.
  size_t size = size_t{1} << n, m = size >> e;
  Fp w = ROOTS_OF_UNITY_INV[n];
  std::vector<Fp> out(size);
  for (size_t j = 0; j < size; ++j) {
    Fp acc;
    for (size_t k = 0; k < m; ++k)
      acc += chunk[bit_reverse(static_cast<uint32_t>(k), n - e) << e] * w.pow(j * k);
    out[j] = acc;
  }
  return out;
}

// Coefficient k = 2^-n Σ_j y_j ω^(-jk), stored at position rev_n(k).
std::vector<Fp> naive_interpolate(const std::vector<Fp>& y, uint32_t n) {
  size_t size = size_t{1} << n;
  Fp w = ROOTS_OF_UNITY[n];
  Fp scale = Fp(static_cast<uint32_t>(size)).inv();
  std::vector<Fp> out(size);
  for (size_t k = 0; k < size; ++k) {
    Fp acc;
    for (size_t j = 0; j < size; ++j) acc += y[j] * w.pow(j * k);
    // The output is stored bit-reversed, which is the same layout that evaluation with e = 0 reads
    // its coefficients from.
    out[bit_reverse(static_cast<uint32_t>(k), n)] = acc * scale;
  }
  return out;
}

TEST(RootsOfUnity, TellingRows) {
  struct Row {
    size_t k;
    uint32_t roots, roots_inv;
  };
  // Row 1 is p − 1 = −1 for p = 2013265921, and row 27's roots_inv is the 137 the table is built
  // from.
  const Row rows[] = {{0, 1, 1},
                      {1, 2013265920, 2013265920},
                      {2, 1728404513, 284861408},
                      {3, 1592366214, 1801542727},
                      {4, 196396260, 567209306},
                      {5, 1253260071, 740045640},
                      {26, 137728885, 18769},
                      {27, 749463956, 137}};
  for (const Row& r : rows) {
    EXPECT_EQ(ROOTS_OF_UNITY[r.k].as_u32(), r.roots) << r.k;
    EXPECT_EQ(ROOTS_OF_UNITY_INV[r.k].as_u32(), r.roots_inv) << r.k;
  }
  for (size_t k = 0; k < kMaxRootsLog; ++k) {
    EXPECT_EQ(ROOTS_OF_UNITY_INV[k], ROOTS_OF_UNITY_INV[k + 1] * ROOTS_OF_UNITY_INV[k + 1]);
    EXPECT_EQ(ROOTS_OF_UNITY[k] * ROOTS_OF_UNITY_INV[k], Fp::one());
  }
  // The raw word of one is not 1, so raw() and as_u32() are different representations.
  EXPECT_EQ(ROOTS_OF_UNITY[0].raw(), 0x0FFFFFFEu);
}

TEST(Ntt, WorkedValues) {
  struct Case {
    std::vector<Fp> in;
    uint32_t e;
    std::vector<Fp> out;
  };
  const Case cases[] = {
      {canonical({0, 0, 1, 0}), 0, canonical({1, 284861408, 2013265920, 1728404513})},
      {canonical({0, 0, 0, 0, 1, 0, 0, 0}), 0,
       canonical({1, 1801542727, 284861408, 420899707, 2013265920, 211723194, 1728404513,
                  1592366214})},
      {canonical({5, 5, 7, 7}), 1, canonical({12, 1994029861, 2013265919, 19236070})},
  };
  for (const Case& c : cases) {
    std::vector<Fp> io = c.in;
    ntt_evaluate(io, io.size(), c.e);
    EXPECT_EQ(io, c.out);
    // Only for e = 0 is the input a full coefficient vector that interpolation gives back.
    if (c.e == 0) {
      ntt_interpolate(io, io.size());
      EXPECT_EQ(io, c.in);
    }
  }
}

TEST(Ntt, MatchesNaiveDft) {
  // n stops at 7 because the naive sums are quadratic in the size.
  for (uint32_t n = 0; n <= 7; ++n) {
    size_t size = size_t{1} << n;
    for (uint32_t e = 0; e <= std::min<uint32_t>(n, 3); ++e) {
      std::vector<Fp> coeffs = random_elems(size >> e, 100 * n + e);
      std::vector<Fp> io(size);
      ntt_expand(io, coeffs, size, size >> e, e);
      std::vector<Fp> expect = naive_evaluate(io, n, e);
      ntt_evaluate(io, size, e);
      EXPECT_EQ(io, expect) << "n=" << n << " e=" << e;
    }
    std::vector<Fp> y = random_elems(size, 7 + n);
    std::vector<Fp> expect = naive_interpolate(y, n);
    ntt_interpolate(y, size);
    EXPECT_EQ(y, expect) << "n=" << n;
  }
}

TEST(Ntt, InverseOfForwardIsIdentity) {
  for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 12u, 13u, 14u, 17u}) {
    size_t size = size_t{1} << n;
    // Three chunks, so that chunk offsets are exercised too.
    std::vector<Fp> orig = random_elems(3 * size, n);
    std::vector<Fp> io = orig;
    ntt_evaluate(io, size, 0);
    ntt_interpolate(io, size);
    EXPECT_EQ(io, orig) << "n=" << n;
    // Also checks the reverse order: interpolating and then evaluating restores the values.
    ntt_interpolate(io, size);
    ntt_evaluate(io, size, 0);
    EXPECT_EQ(io, orig) << "n=" << n;
  }
}

TEST(Ntt, SmallChunks) {
  Fp a(1234567), b(7654321);
  std::vector<Fp> one = {a};
  ntt_evaluate(one, 1, 0);
  EXPECT_EQ(one[0], a);
  ntt_interpolate(one, 1);
  EXPECT_EQ(one[0], a);

  std::vector<Fp> two = {a, b};
  ntt_evaluate(two, 2, 0);
  EXPECT_EQ(two, (std::vector<Fp>{a + b, a - b}));
  two = {a, b};
  // With e = 1 the only level of a 2-chunk is skipped, so the input stays as it is.
  ntt_evaluate(two, 2, 1);
  EXPECT_EQ(two, (std::vector<Fp>{a, b}));
  two = {a, b};
  ntt_interpolate(two, 2);
  Fp half = Fp(2).inv();
  // 2^-1 = (p + 1) / 2 = 1006632961.
  EXPECT_EQ(half.as_u32(), 1006632961u);
  EXPECT_EQ(two, (std::vector<Fp>{(a + b) * half, (a - b) * half}));
}

TEST(Ntt, ExpandBitsAtAndAboveLog) {
  // e = n: a constant polynomial expanded over the whole chunk is left as it is.
  std::vector<Fp> orig = random_elems(16, 1);
  std::vector<Fp> io = orig;
  ntt_evaluate(io, 16, 4);
  EXPECT_EQ(io, orig);
  // e > n: no level is skipped.
  std::vector<Fp> full = orig;
  ntt_evaluate(full, 16, 0);
  // io still equals orig here, so it must come out as the full transform.
  ntt_evaluate(io, 16, 9);
  EXPECT_EQ(io, full);
}

TEST(Ntt, TrailingPartialChunkIsUntouched) {
  std::vector<Fp> orig = random_elems(10, 3);
  for (int op = 0; op < 3; ++op) {
    std::vector<Fp> io = orig, expect = orig;
    // Only the first 8 elements, two whole chunks of 4, are transformed; the last 2 form no chunk.
    std::span<Fp> head(expect.data(), 8);
    switch (op) {
      case 0: ntt_evaluate(io, 4, 0), ntt_evaluate(head, 4, 0); break;
      case 1: ntt_interpolate(io, 4), ntt_interpolate(head, 4); break;
      default: ntt_bit_reverse(io, 4), ntt_bit_reverse(head, 4); break;
    }
    EXPECT_EQ(io, expect) << op;
    EXPECT_EQ(io[8], orig[8]);
    EXPECT_EQ(io[9], orig[9]);
  }
}

TEST(Ntt, BitReverse) {
  std::vector<Fp> io = canonical({0, 1, 2, 3, 4, 5, 6, 7});
  ntt_bit_reverse(io, 4);
  // Within each chunk of 4, positions 1 and 2 swap, since rev_2(1) = 2.
  EXPECT_EQ(io, canonical({0, 2, 1, 3, 4, 6, 5, 7}));
  std::vector<Fp> orig = random_elems(1 << 11, 5);
  io = orig;
  ntt_bit_reverse(io, io.size());
  // Bit reversal is its own inverse, so a second pass restores orig.
  for (uint32_t i = 0; i < io.size(); ++i) ASSERT_EQ(io[bit_reverse(i, 11)], orig[i]);
  ntt_bit_reverse(io, io.size());
  EXPECT_EQ(io, orig);
}

TEST(Ntt, Expand) {
  std::vector<Fp> in = canonical({1, 2, 3, 4, 5, 6});
  std::vector<Fp> out(13, Fp(99));
  // Two pairs of (in chunk of 3, out chunk of 6); the out tail is left alone.
  ntt_expand(out, in, 6, 3, 1);
  // With e = 1 each input element appears 2 times in its output chunk.
  EXPECT_EQ(out, canonical({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 99}));
}

TEST(Ntt, BadSizesAreFatal) {
  std::vector<Fp> io(12);
  // fatal exits with code 101. The checks run before any chunk is touched, even on an empty span.
  EXPECT_EXIT(ntt_evaluate(io, 12, 0), ExitedWithCode(101), HasSubstr("not a power of two"));
  EXPECT_EXIT(ntt_interpolate(io, 0), ExitedWithCode(101), HasSubstr("chunk size is 0"));
  // 2^28 is one step above 2^kMaxRootsLog.
  EXPECT_EXIT(ntt_bit_reverse({}, size_t{1} << 28), ExitedWithCode(101),
              HasSubstr("above the largest transform size"));
  EXPECT_EXIT(ntt_evaluate({}, size_t{1} << 28, 0), ExitedWithCode(101),
              HasSubstr("above the largest transform size"));
  EXPECT_EXIT(ntt_expand(io, io, 4, 3, 1), ExitedWithCode(101), HasSubstr("index out of range"));
  EXPECT_EXIT(ntt_expand(io, io, 0, 3, 1), ExitedWithCode(101), HasSubstr("chunk size is 0"));
}

TEST(Ntt, LargestSizesAreAccepted) {
  // No whole chunk: only the size checks run.
  ntt_bit_reverse({}, size_t{1} << 27);
  // The test shows that a chunk of 2^32 with e = 32 passes the size checks.
  ntt_evaluate({}, size_t{1} << 32, 32);
}

TEST(Ntt, ExtensionInverseMatchesBaseFieldPerComponent) {
  std::vector<Fp> comps[4];
  std::array<FpExt, 16> ext;
  for (int k = 0; k < 4; ++k) comps[k] = random_elems(16, 40 + k);
  for (int i = 0; i < 16; ++i) ext[i] = FpExt(comps[0][i], comps[1][i], comps[2][i], comps[3][i]);
  std::vector<FpExt> generic(ext.begin(), ext.end());
  ext_ntt_butterfly_16(ext);
  ntt_interpolate_kernel(generic);
  for (int k = 0; k < 4; ++k) ntt_interpolate(comps[k], 16);
  for (int i = 0; i < 16; ++i) {
    // The kernel leaves out the 1/16 scaling.
    FpExt expect = FpExt(comps[0][i], comps[1][i], comps[2][i], comps[3][i]) * Fp(16);
    EXPECT_EQ(ext[i], expect) << i;
    EXPECT_EQ(generic[i], expect) << i;
  }
}

}  // namespace
}  // namespace ornix
