// The transform operations over buffers of blocks.
#include "test_util.h"
#include "zkp/core/ntt/bit_reverse.h"
#include "zkp/core/ntt/ntt.h"

namespace ornix {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using test::contents;
using test::random_elems;

// The hash suite is only needed to build the HAL; these transforms do not hash.
class NttOps : public ::testing::Test {
 protected:
  CpuHal hal{test::suite("poseidon2")};
};

// The value at x of a block of bit-reversed coefficients.
Fp eval_bitrev(std::span<const Fp> block, Fp x) {
  // n is the log2 of the block size, used to undo the bit-reversed order.
  uint32_t n = ntt_log2_checked(block.size());
  Fp acc, pw = Fp::one();
  // Coefficient k is stored at position bit_reverse(k, n), and pw steps through x^k.
  for (uint32_t k = 0; k < block.size(); ++k, pw *= x) acc += block[bit_reverse(k, n)] * pw;
  return acc;
}

TEST_F(NttOps, InterpolateThenExtendReturnsTheSamplesAtEveryFourthPoint) {
  const size_t n = 1 << 9, count = 5;
  auto evals = random_elems(n * count, 1);
  auto io = hal.elem_buffer_from_slice("coeffs", evals);
  // Each of the 5 blocks of 512 samples is turned into its coefficients in place.
  hal.interpolate_rows(io, count);
  auto out = hal.new_elem_buffer("evaluated", 4 * n * count);
  // Extends every block fourfold, into 2048 evaluations per block.
  hal.expand_evaluate_rows(out, io, count);
  auto o = contents(out);
  for (size_t c = 0; c < count; ++c)
    for (size_t j = 0; j < n; ++j) ASSERT_EQ(o[c * 4 * n + 4 * j], evals[c * n + j]) << c << " " << j;
}

TEST_F(NttOps, ExpandEvaluateMatchesExpandThenEvaluate) {
  // e = 2 is the prover's blow-up; e = 0 and e = 1 must give the plain extension as well.
  for (uint32_t e : {0u, 1u, 2u, 3u}) {
    for (size_t n : {size_t{1}, size_t{8}, size_t{1} << 11, size_t{1} << 13}) {
      const size_t count = 3;
      auto coeffs = random_elems(n * count, n + e);
      auto in = hal.elem_buffer_from_slice("coeffs", coeffs);
      auto out = hal.new_elem_buffer("evaluated", (n << e) * count);
      hal.expand_evaluate_rows(out, in, count);
      std::vector<Fp> expect((n << e) * count);
      // Reference path: spread the coefficients into blocks of n << e, then transform them in
      // place.
      ntt_expand(expect, coeffs, n << e, n, e);
      ntt_evaluate(expect, n << e, e);
      EXPECT_EQ(contents(out), expect) << "n=" << n << " e=" << e;
      // The input buffer must be left unchanged.
      EXPECT_EQ(contents(in), coeffs);
    }
  }
}

TEST_F(NttOps, CosetShiftMultipliesCoefficientKByThreeToTheK) {
  Fp a(11), b(22), c(33), d(44);
  auto io = hal.elem_buffer_from_slice("coeffs", std::vector<Fp>{a, b, c, d});
  hal.coset_shift_rows(io, 1);
  // Coefficients sit in bit-reversed order: position 1 holds k = 2 and gets 3^2 = 9, position 2
  // holds k = 1 and gets 3, position 3 gets 27.
  EXPECT_EQ(contents(io), (std::vector<Fp>{a, Fp(9) * b, Fp(3) * c, Fp(27) * d}));
  auto one = hal.elem_buffer_from_slice("coeffs", std::vector<Fp>{a, b});
  // Blocks of one coefficient hold only k = 0, and 3^0 = 1 leaves them unchanged.
  hal.coset_shift_rows(one, 2);
  EXPECT_EQ(contents(one), (std::vector<Fp>{a, b}));

  // Block sizes on both sides of the split of the factor tables.
  for (uint32_t bits : {3u, 10u, 11u, 13u}) {
    const size_t n = size_t{1} << bits, count = 3;
    auto orig = random_elems(n * count, bits);
    auto buf = hal.elem_buffer_from_slice("coeffs", orig);
    hal.coset_shift_rows(buf, count);
    auto got = contents(buf);
    for (size_t g = 0; g < orig.size(); ++g)
      ASSERT_EQ(got[g], orig[g] * Fp(3).pow(bit_reverse(static_cast<uint32_t>(g % n), bits)))
          << bits << " " << g;
  }
}

TEST_F(NttOps, ShiftedExtensionEvaluatesOnTheCoset) {
  const uint32_t bits = 6;
  const size_t n = size_t{1} << bits;
  auto evals = random_elems(n, 5);
  auto coeffs = hal.elem_buffer_from_slice("coeffs", evals);
  hal.interpolate_rows(coeffs, 1);
  // Kept before the shift, to evaluate the unshifted polynomial directly.
  auto plain = contents(coeffs);
  hal.coset_shift_rows(coeffs, 1);
  auto out = hal.new_elem_buffer("evaluated", 4 * n);
  hal.expand_evaluate_rows(out, coeffs, 1);
  auto o = contents(out);
  // The table entry for 2^(bits + 2) = 4n points; output j must be the plain polynomial at 3 *
  // w^j, which is what shifting and then extending gives.
  Fp w = ROOTS_OF_UNITY_INV[bits + 2];
  for (size_t j = 0; j < 4 * n; ++j) ASSERT_EQ(o[j], eval_bitrev(plain, Fp(3) * w.pow(j))) << j;
}

TEST_F(NttOps, BitReverseRowsPermutesEachBlock) {
  auto orig = random_elems(64 * 3, 8);
  auto io = hal.elem_buffer_from_slice("final_coeffs", orig);
  hal.bit_reverse_rows(io, 3);
  auto got = contents(io);
  // Within each 64-element block, element i must move to position bit_reverse(i, 6).
  for (size_t c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(got[c * 64 + bit_reverse(i, 6)], orig[c * 64 + i]);
}

// Σ c_k x^k by Horner's rule.
FpExt horner(std::span<const Fp> c, const FpExt& x) {
  FpExt acc;
  // Runs from the highest coefficient down, so three coefficients give ((c2 x + c1) x + c0).
  for (size_t k = c.size(); k-- > 0;) acc = acc * x + FpExt(c[k]);
  return acc;
}

TEST_F(NttOps, EvaluateRowsAtMatchesHorner) {
  for (size_t m : {size_t{1}, size_t{4}, size_t{256}, size_t{4096}}) {
    const size_t count = 3;
    auto coeffs = random_elems(m * count, m);
    auto xs = test::random_exts(5, m);
    // One block index per point; a block may be picked more than once or not at all.
    std::vector<uint32_t> which = {1, 0, 2, 2, 1};
    auto out = hal.new_ext_buffer("out", which.size());
    hal.evaluate_rows_at(hal.elem_buffer_from_slice("coeffs", coeffs), count,
                         hal.index_buffer_from_slice(which), hal.ext_buffer_from_slice(xs), out);
    auto o = contents(out);
    for (size_t i = 0; i < which.size(); ++i)
      EXPECT_EQ(o[i], horner(std::span<const Fp>(coeffs).subspan(which[i] * m, m), xs[i]))
          << "m=" << m << " i=" << i;
  }
}

TEST_F(NttOps, SizeMismatchesAreFatal) {
  test::threadsafe_death_tests();
  auto b18 = hal.new_elem_buffer("coeffs", 18);
  auto b16 = hal.new_elem_buffer("coeffs", 16);
  auto b64 = hal.new_elem_buffer("evaluated", 64);
  auto empty = hal.new_elem_buffer("coeffs", 0);
  auto which = hal.index_buffer_from_slice(std::vector<uint32_t>{0});
  auto xs = hal.ext_buffer_from_slice(test::random_exts(1, 1));
  auto out = hal.new_ext_buffer("out", 1);
  EXPECT_EXIT(hal.evaluate_rows_at(b18, 3, which, xs, out), ExitedWithCode(101), HasSubstr("24"));
  // A block count of zero reaches a division before any size check.
  EXPECT_EXIT(hal.evaluate_rows_at(b16, 0, which, xs, out), ExitedWithCode(101), HasSubstr("divide by zero"));
  auto far = hal.index_buffer_from_slice(std::vector<uint32_t>{2});
  // With 2 blocks the only valid indices are 0 and 1.
  EXPECT_EXIT(hal.evaluate_rows_at(b16, 2, far, xs, out), ExitedWithCode(101), HasSubstr("index out of range"));
  EXPECT_EXIT(hal.interpolate_rows(empty, 1), ExitedWithCode(101), HasSubstr("length 0"));
  // 18 elements do not make 4 equal blocks.
  EXPECT_EXIT(hal.interpolate_rows(b18, 4), ExitedWithCode(101), HasSubstr("n * count == io.size()"));
  // 3 blocks of 6 elements, and 6 is not a power of two.
  EXPECT_EXIT(hal.bit_reverse_rows(b18, 3), ExitedWithCode(101), HasSubstr("not a power of two"));
  EXPECT_EXIT(hal.coset_shift_rows(b18, 3), ExitedWithCode(101), HasSubstr("io.size() == count << bits"));
  // 18 input elements in 2 blocks do not match 64 output elements.
  EXPECT_EXIT(hal.expand_evaluate_rows(b64, b18, 2), ExitedWithCode(101), HasSubstr("out_size == in_size"));
  EXPECT_EXIT(hal.expand_evaluate_rows(b64, empty, 1), ExitedWithCode(101), HasSubstr("divide by zero"));
  // An input that is a slice of the output buffer is rejected.
  EXPECT_EXIT(hal.expand_evaluate_rows(b64, b64.slice(0, 16), 1), ExitedWithCode(101),
              HasSubstr("shares its storage"));
}

}  // namespace
}  // namespace ornix
