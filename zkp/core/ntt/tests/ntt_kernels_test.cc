// The vectorised, the portable and the plain recursive transforms agree word for word.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zkp/core/ntt/ntt.h"
#include "zkp/core/ntt/ntt_kernels.h"

namespace ornix {
namespace {

using ntt_detail::NttKernels;
using ntt_detail::words;

// Seeded, so a failing case repeats exactly; each 64-bit draw becomes a field element through
// from_u64.
std::vector<Fp> random_elems(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Fp> v(n);
  for (auto& x : v) x = Fp::from_u64(rng());
  return v;
}

// The textbook recursion with running twiddles.
void reference_forward(Fp* x, uint32_t n, uint32_t e) {
  // Recursion stops at blocks of 2^e words, which are taken as already transformed: a block
  // holding one repeated value is the transform of a constant.
  if (n <= e || n == 0) return;
  size_t h = size_t{1} << (n - 1);
  reference_forward(x, n - 1, e);
  reference_forward(x + h, n - 1, e);
  Fp t = Fp::one();
  // The twiddle for pair i is w^i, with w = ROOTS_OF_UNITY_INV[n] generating the 2^n domain; for n
  // = 1 the loop runs once with t = 1 and gives (x0 + x1, x0 - x1).
  for (size_t i = 0; i < h; ++i, t *= ROOTS_OF_UNITY_INV[n]) {
    Fp a = x[i], b = x[h + i] * t;
    x[i] = a + b;
    x[h + i] = a - b;
  }
}

// Butterflies come before the recursion here, mirroring reference_forward. There is no 1/2^n
// factor, so callers multiply by the scale themselves.
void reference_inverse(Fp* x, uint32_t n) {
  if (n == 0) return;
  size_t h = size_t{1} << (n - 1);
  Fp t = Fp::one();
  for (size_t i = 0; i < h; ++i, t *= ROOTS_OF_UNITY[n]) {
    Fp a = x[i], b = x[h + i];
    x[i] = a + b;
    x[h + i] = (a - b) * t;
  }
  reference_inverse(x, n - 1);
  reference_inverse(x + h, n - 1);
}

// Every variant this build has and this processor runs (the portable one always).
std::vector<const NttKernels*> variants() {
  // Null entries are variants this build lacks or this processor cannot run.
  std::vector<const NttKernels*> v;
  for (const NttKernels* k : ntt_detail::ntt_kernel_flavours())
    if (k != nullptr) v.push_back(k);
  return v;
}

// The transforms use the first variant of the list, and the list holds every variant that this
// processor runs.
TEST(NttKernels, ChoiceFollowsProcessor) {
  auto flavours = ntt_detail::ntt_kernel_flavours();
  // The three slots are, in order, the avx512 variant, the avx2 variant and the portable variant;
  // the active kernels must be the first one that is not null.
  ASSERT_EQ(flavours.size(), 3u);
  EXPECT_EQ(&ntt_detail::ntt_kernels(), variants().front());
  EXPECT_EQ(flavours[2], &ntt_detail::portable_ntt_kernels());
  // __builtin_cpu_init has to run before __builtin_cpu_supports is asked.
  __builtin_cpu_init();
  EXPECT_EQ(flavours[0] != nullptr,
            ntt_detail::avx512_ntt_kernels() != nullptr && __builtin_cpu_supports("avx512f"));
  EXPECT_EQ(flavours[1] != nullptr,
            ntt_detail::avx2_ntt_kernels() != nullptr && __builtin_cpu_supports("avx2"));
}

TEST(NttKernels, VariantsMatchReference) {
  for (const NttKernels* k : variants()) {
    // Through the leaf size, the radix-4 passes and the radix-16 top passes.
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 19u, 20u}) {
      size_t size = size_t{1} << n;
      auto fwd_tw = ntt_detail::forward_twiddles_for(n);
      auto inv_tw = ntt_detail::inverse_twiddles_for(n);
      // e runs up to min(n, 3), so the coefficient count 2^(n-e) is never below 1.
      for (uint32_t e = 0; e <= std::min<uint32_t>(n, 3); ++e) {
        std::vector<Fp> coeffs = random_elems(size >> e, n * 10 + e);
        std::vector<Fp> expanded(size);
        // Expanding repeats each coefficient 2^e times to fill the whole chunk.
        ntt_expand(expanded, coeffs, size, size >> e, e);
        std::vector<Fp> expect = expanded;
        reference_forward(expect.data(), n, e);

        std::vector<Fp> io = expanded;
        // A null source makes the kernel transform io in place.
        k->forward(words(io.data()), nullptr, n, e, fwd_tw);
        EXPECT_EQ(io, expect) << k->name << " n=" << n << " e=" << e;
        // The 77 fill checks that the fused call, which expands from coeffs itself, overwrites
        // every word instead of reading what was there.
        std::vector<Fp> fused(size, Fp(77));
        k->forward(words(fused.data()), words(coeffs.data()), n, e, fwd_tw);
        EXPECT_EQ(fused, expect) << k->name << " fused n=" << n << " e=" << e;
      }
      std::vector<Fp> orig = random_elems(size, n + 99);
      std::vector<Fp> expect = orig;
      reference_inverse(expect.data(), n);
      Fp scale(12345);
      for (Fp& x : expect) x *= scale;
      std::vector<Fp> io = orig;
      // The scale travels as a raw word, which is the form the kernels take.
      k->inverse(words(io.data()), n, scale.raw(), inv_tw);
      EXPECT_EQ(io, expect) << k->name << " n=" << n;
    }
  }
}

TEST(NttKernels, ElementwiseProducts) {
  for (const NttKernels* k : variants()) {
    // Length 37 leaves a remainder for every power-of-two lane count above 1, so vector variants
    // also run their leftover-tail code.
    std::vector<Fp> io = random_elems(37, 1), f = random_elems(37, 2);
    Fp s(31337);
    std::vector<Fp> a = io, b = io;
    k->mul_factors(words(a.data()), words(f.data()), s.raw(), a.size());
    k->mul_scalar(words(b.data()), s.raw(), b.size());
    Fp dot;
    for (size_t i = 0; i < io.size(); ++i) dot += io[i] * f[i];
    // dot returns a raw word, so it is read back with from_raw before the comparison.
    EXPECT_EQ(Fp::from_raw(k->dot(words(io.data()), words(f.data()), io.size())), dot) << k->name;
    for (size_t i = 0; i < io.size(); ++i) {
      EXPECT_EQ(a[i], io[i] * (f[i] * s)) << k->name;
      EXPECT_EQ(b[i], io[i] * s) << k->name;
    }
  }
}

// Sizes above the tabulated twiddle levels use running twiddle products: in radix-16 passes,
// and in radix-4 and radix-2 passes when most levels are skipped.
TEST(NttKernels, LevelsWithoutTable) {
  // With n = 19, one level above kTwiddleTableMaxLevel, e = 16, 17 and 18 leave 3, 2 and 1 levels
  // to compute.
  for (uint32_t e : {16u, 17u, 18u}) {
    const uint32_t n = 19;
    std::vector<Fp> coeffs = random_elems(size_t{1} << (n - e), e);
    std::vector<Fp> expanded(size_t{1} << n);
    ntt_expand(expanded, coeffs, expanded.size(), coeffs.size(), e);
    std::vector<Fp> expect = expanded;
    reference_forward(expect.data(), n, e);
    ntt_evaluate(expanded, expanded.size(), e);
    // EXPECT_TRUE on == keeps gtest from printing a 2^19-element vector if the check fails.
    EXPECT_TRUE(expanded == expect) << e;
  }

  // 2^23 elements: several levels have no twiddle table, and the top passes run in full.
  const uint32_t n = 23;
  size_t size = size_t{1} << n;
  std::vector<Fp> orig = random_elems(size, 23);
  std::vector<Fp> expect = orig;
  reference_forward(expect.data(), n, 2);
  std::vector<Fp> io = orig;
  ntt_evaluate(io, size, 2);
  EXPECT_TRUE(io == expect);

  expect = orig;
  reference_inverse(expect.data(), n);
  // ntt_interpolate includes the 1/size factor, so the reference result is scaled by 2^-23.
  Fp scale = Fp(static_cast<uint32_t>(size)).inv();
  for (Fp& x : expect) x *= scale;
  io = orig;
  ntt_interpolate(io, size);
  EXPECT_TRUE(io == expect);
}

}  // namespace
}  // namespace ornix
