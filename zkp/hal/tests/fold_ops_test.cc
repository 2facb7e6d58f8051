// The final-combination operations against straightforward reference loops.
#include "test_util.h"
#include "zkp/core/ntt/bit_reverse.h"

namespace ornix {
namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using test::contents;
using test::random_elems;
using test::random_exts;

class FoldOps : public ::testing::Test {
 protected:
  CpuHal hal{test::suite("poseidon2")};
};

TEST_F(FoldOps, MixPolyCoeffsSmallCases) {
  auto in = random_elems(4, 1);  // a0, a1, b0, b1
  FpExt s = random_exts(1, 2)[0], m = random_exts(1, 3)[0];
  auto out = hal.new_ext_buffer("combos", 4);
  auto input = hal.elem_buffer_from_slice("coeffs", in);
  auto combos = hal.index_buffer_from_slice(std::vector<uint32_t>{1, 1});
  hal.mix_poly_coeffs(out, s, m, input, combos, 2, 2);
  // combos {1, 1} puts both polynomials into block 1 (elements 2 and 3), the first weighted s and
  // the second s*m. Block 0 stays zero.
  std::vector<FpExt> expect = {FpExt(), FpExt(), s * in[0] + s * m * in[2], s * in[1] + s * m * in[3]};
  EXPECT_EQ(contents(out), expect);
  // The operation adds into out, so a second identical call doubles every entry.
  hal.mix_poly_coeffs(out, s, m, input, combos, 2, 2);
  for (auto& e : expect) e = e + e;
  EXPECT_EQ(contents(out), expect);

  // A combination number past the last block contributes nothing.
  auto out2 = hal.new_ext_buffer("combos", 4);
  // Polynomial 0 names block 5 of a two-block output and is skipped, yet it still uses up the
  // weight s. So polynomial 1 lands in block 0 with weight s*m.
  hal.mix_poly_coeffs(out2, s, m, input, hal.index_buffer_from_slice(std::vector<uint32_t>{5, 0}), 2, 2);
  EXPECT_EQ(contents(out2), (std::vector<FpExt>{s * m * in[2], s * m * in[3], FpExt(), FpExt()}));
}

TEST_F(FoldOps, MixPolyCoeffsMatchesReference) {
  const size_t count = 9, size = 5000, blocks = 4;
  auto in = random_elems(count * size, 4);
  auto start = random_exts(blocks * size + 3, 5);  // three trailing elements stay untouched
  std::vector<uint32_t> map = {0, 3, 3, 1, 7, 0, 2, 3, 0};
  FpExt s = random_exts(1, 6)[0], m = random_exts(1, 7)[0];
  auto out = hal.ext_buffer_from_slice(start);
  hal.mix_poly_coeffs(out, s, m, hal.elem_buffer_from_slice("coeffs", in),
                      hal.index_buffer_from_slice(map), count, size);
  std::vector<FpExt> expect = start;
  FpExt pw = s;
  // The weight advances for every polynomial, including entry 7, which lies past the four blocks
  // and adds nothing.
  for (size_t j = 0; j < count; ++j, pw *= m)
    if (map[j] < blocks)
      for (size_t k = 0; k < size; ++k) expect[map[j] * size + k] += pw * in[j * size + k];
  EXPECT_TRUE(contents(out) == expect);
}

TEST_F(FoldOps, MixPolyCoeffsMissingEntriesAreFatal) {
  test::threadsafe_death_tests();
  auto out = hal.new_ext_buffer("combos", 4);
  auto input = hal.elem_buffer_from_slice("coeffs", random_elems(4, 1));
  FpExt s = FpExt::one();
  // combos holds one entry for two polynomials.
  EXPECT_EXIT(hal.mix_poly_coeffs(out, s, s, input, hal.index_buffer_from_slice(std::vector<uint32_t>{0}), 2, 2),
              ExitedWithCode(101), HasSubstr("index out of range"));
  // Three polynomials of size 2 need 6 input elements, but only 4 exist.
  EXPECT_EXIT(hal.mix_poly_coeffs(out, s, s, input, hal.index_buffer_from_slice(std::vector<uint32_t>{0, 0, 1}), 3, 2),
              ExitedWithCode(101), HasSubstr("index out of range"));
  // An input_size of 0 stops the process with a divide-by-zero message.
  EXPECT_EXIT(hal.mix_poly_coeffs(out, s, s, input, hal.index_buffer_from_slice(std::vector<uint32_t>{0}), 1, 0),
              ExitedWithCode(101), HasSubstr("divide by zero"));
}

TEST_F(FoldOps, CombosPrepareOneRegister) {
  const size_t cycles = 4, combo_count = 1;
  auto init = random_exts(8, 1);
  auto ood = random_exts(18, 2);
  FpExt mix = random_exts(1, 3)[0];
  auto combos = hal.ext_buffer_from_slice(init);
  // combos has two blocks of 4 elements: block 0, and the last block at element 4, which receives
  // the check values. The one register, of size 2 and weight mix^0, takes ood[0] and ood[1] off
  // coefficients 0 and 1 of block 0. The 16 check values ood[2..17] take the weights mix^1 to
  // mix^16 and come off element 4.
  hal.combos_prepare(combos, ood, combo_count, cycles, std::vector<uint32_t>{2},
                     std::vector<uint32_t>{0}, mix);
  std::vector<FpExt> expect = init;
  expect[0] -= ood[0];
  expect[1] -= ood[1];
  for (int t = 0; t < 16; ++t) expect[4] -= mix.pow(1 + t) * ood[2 + t];
  EXPECT_EQ(contents(combos), expect);
}

TEST_F(FoldOps, CombosPrepareMatchesReference) {
  const size_t cycles = 8, combo_count = 3;
  // Registers of sizes 0, 3, 1, 2 in combinations 2, 0, 1, 0; reg_combo_ids is one longer and
  // its last entry is ignored.
  std::vector<uint32_t> sizes = {0, 3, 1, 2}, ids = {2, 0, 1, 0, 2};
  auto init = random_exts((combo_count + 1) * cycles, 4);
  auto ood = random_exts(6 + 16, 5);
  FpExt mix = random_exts(1, 6)[0];
  auto combos = hal.ext_buffer_from_slice(init);
  // Register r carries weight mix^r and takes its coefficients from ood in order. Its coefficient
  // i comes off element id*cycles + i. Here register 1 takes ood[0..2] into block 0 with weight
  // mix^1. The check values follow from ood[6], with weights mix^4 to mix^19, and are subtracted
  // at element 24.
  hal.combos_prepare(combos, ood, combo_count, cycles, sizes, ids, mix);
  std::vector<FpExt> expect = init;
  // The size-0 register still advances the running power.
  expect[0 * cycles + 0] -= mix * ood[0];
  expect[0 * cycles + 1] -= mix * ood[1];
  expect[0 * cycles + 2] -= mix * ood[2];
  expect[1 * cycles + 0] -= mix.pow(2) * ood[3];
  expect[0 * cycles + 0] -= mix.pow(3) * ood[4];
  expect[0 * cycles + 1] -= mix.pow(3) * ood[5];
  for (int t = 0; t < 16; ++t) expect[combo_count * cycles] -= mix.pow(4 + t) * ood[6 + t];
  EXPECT_EQ(contents(combos), expect);

  test::threadsafe_death_tests();
  // With a combo_count of 4, the last block would start at element 32, past the end of the
  // 32-element buffer.
  EXPECT_EXIT(hal.combos_prepare(combos, ood, combo_count + 1, cycles, sizes, ids, mix),
              ExitedWithCode(101), HasSubstr("index out of range"));
  // The check values need ood positions 6 to 21, and a 20-element span fails at the first missing
  // one.
  EXPECT_EXIT(hal.combos_prepare(combos, std::span<const FpExt>(ood).first(20), combo_count, cycles,
                                 sizes, ids, mix),
              ExitedWithCode(101), HasSubstr("ood_coeffs position 20"));
}

TEST_F(FoldOps, CombosDivide) {
  FpExt z = random_exts(1, 1)[0], w = random_exts(1, 2)[0];
  // Coefficients run from the constant term up: [-z, 1, 0, 0] is X - z, and dividing it by X - z
  // leaves 1.
  auto combos = hal.ext_buffer_from_slice(std::vector<FpExt>{-z, FpExt::one(), FpExt(), FpExt()});
  std::vector<ComboPoints> pts(1);
  pts[0] = {0, {z}};
  hal.combos_divide(combos, pts, 4);
  EXPECT_EQ(contents(combos), (std::vector<FpExt>{FpExt::one(), FpExt(), FpExt(), FpExt()}));

  // (X - z)(X - w)(X + 1) in block 0, an entry without points for block 1, block 2 beyond the
  // list: only block 0 changes.
  std::vector<FpExt> p = {z * w, z * w - z - w, FpExt::one() - z - w, FpExt::one()};
  auto other = random_exts(8, 3);
  std::vector<FpExt> init = p;
  init.insert(init.end(), other.begin(), other.end());
  auto buf = hal.ext_buffer_from_slice(init);
  std::vector<ComboPoints> list(2);
  list[0] = {7, {z, w}};
  list[1] = {8, {}};
  // Expanded, (X - z)(X - w)(X + 1) is X^3 + (1 - z - w)X^2 + (zw - z - w)X + zw. Removing both
  // roots leaves X + 1, so block 0 becomes [1, 1, 0, 0]. The index fields 7 and 8 don't pick the
  // blocks; the position in the list does.
  hal.combos_divide(buf, list, 4);
  std::vector<FpExt> expect = {FpExt::one(), FpExt::one(), FpExt(), FpExt()};
  expect.insert(expect.end(), other.begin(), other.end());
  EXPECT_EQ(contents(buf), expect);

  test::threadsafe_death_tests();
  auto bad = hal.ext_buffer_from_slice(std::vector<FpExt>{-z, FpExt::one(), FpExt(), FpExt()});
  std::vector<ComboPoints> wrong(1);
  wrong[0] = {3, {w}};
  // X - z leaves the remainder w - z on division by X - w. The failure reports the entry's index
  // field as i: 3.
  EXPECT_EXIT(hal.combos_divide(bad, wrong, 4), ExitedWithCode(101),
              AllOf(HasSubstr("i: 3"), HasSubstr("left"), HasSubstr("right")));
  // A cycles of 0 stops the process with a divide-by-zero message.
  EXPECT_EXIT(hal.combos_divide(bad, {}, 0), ExitedWithCode(101), HasSubstr("divide by zero"));
}

TEST_F(FoldOps, SumExtColumns) {
  auto e = random_exts(6, 1);
  auto out = hal.new_elem_buffer("final_poly_coeffs", 8);
  // An 8-element output means 2 coefficients, so the 6 input elements are 3 blocks of 2. Component
  // k of the sum for coefficient j lands at k*2 + j.
  hal.sum_ext_columns(out, hal.ext_buffer_from_slice(e));
  auto o = contents(out);
  for (size_t j = 0; j < 2; ++j)
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(o[k * 2 + j], (e[j] + e[2 + j] + e[4 + j])[k]);

  const size_t count = 3000, blocks = 5;
  auto big = random_exts(count * blocks, 2);
  auto out2 = hal.new_elem_buffer("final_poly_coeffs", 4 * count);
  hal.sum_ext_columns(out2, hal.ext_buffer_from_slice(big));
  auto o2 = contents(out2);
  for (size_t j = 0; j < count; ++j) {
    FpExt s;
    for (size_t r = 0; r < blocks; ++r) s += big[r * count + j];
    for (size_t k = 0; k < 4; ++k) ASSERT_EQ(o2[k * count + j], s[k]);
  }

  test::threadsafe_death_tests();
  // An output of 3 gives 0 coefficients, and dividing by that stops the process. An output of 9
  // fails 4*2 = 9. An output of 16 gives 4 coefficients and 6/4 = 1 block, which fails 4*1 = 6.
  EXPECT_EXIT(hal.sum_ext_columns(hal.new_elem_buffer("out", 3), hal.ext_buffer_from_slice(e)),
              ExitedWithCode(101), HasSubstr("divide by zero"));
  EXPECT_EXIT(hal.sum_ext_columns(hal.new_elem_buffer("out", 9), hal.ext_buffer_from_slice(e)),
              ExitedWithCode(101), HasSubstr("output.size() == 4 * count"));
  EXPECT_EXIT(hal.sum_ext_columns(hal.new_elem_buffer("out", 16), hal.ext_buffer_from_slice(e)),
              ExitedWithCode(101), HasSubstr("input.size() == count * to_add"));
}

// Plane layout: component k of coefficient j at k * count + j.
std::vector<FpExt> from_planes(const std::vector<Fp>& w) {
  size_t count = w.size() / 4;
  std::vector<FpExt> v(count);
  for (size_t j = 0; j < count; ++j) v[j] = FpExt(w[j], w[count + j], w[2 * count + j], w[3 * count + j]);
  return v;
}

TEST_F(FoldOps, FriFoldCountOne) {
  auto in = random_elems(64, 1);
  auto planes = from_planes(in);
  FpExt mix = random_exts(1, 2)[0];
  for (FpExt m : {mix, FpExt::one()}) {
    auto out = hal.new_elem_buffer("out", 4);
    // The 64 input words are 16 extension elements in plane layout. With mix 1, the fold is their
    // plain sum.
    hal.fri_fold(out, hal.elem_buffer_from_slice("coeffs", in), m);
    FpExt expect;
    // Input position bit_reverse(i, 4) holds natural-order coefficient i.
    for (uint32_t i = 0; i < 16; ++i) expect += m.pow(i) * planes[bit_reverse(i, 4)];
    EXPECT_EQ(from_planes(contents(out))[0], expect);
  }
}

TEST_F(FoldOps, FriFoldFoldsNaturalOrderCoefficientsBySixteen) {
  // One task, and enough outputs for several workers.
  for (uint32_t bits : {5u, 12u}) {
    const size_t count = size_t{1} << bits;
    auto in = random_elems(64 * count, 3);
    FpExt mix = random_exts(1, 4)[0];
    auto out = hal.new_elem_buffer("out", 4 * count);
    hal.fri_fold(out, hal.elem_buffer_from_slice("coeffs", in), mix);
    // In natural order, output coefficient m = Σ_i mix^i · input coefficient 16m + i; both
    // polynomials are stored bit-reversed.
    auto input = from_planes(in), output = from_planes(contents(out));
    for (uint32_t m = 0; m < count; m += bits == 5 ? 1 : 37) {
      FpExt expect;
      for (uint32_t i = 0; i < 16; ++i) expect += mix.pow(i) * input[bit_reverse(16 * m + i, bits + 4)];
      ASSERT_EQ(output[bit_reverse(m, bits)], expect) << m;
    }
  }
  FpExt mix = random_exts(1, 4)[0];

  test::threadsafe_death_tests();
  // 60 input words are not 16*4. In the second case, 96 = 16*6 passes, but 6 output words are not
  // a whole number of extension elements.
  EXPECT_EXIT(hal.fri_fold(hal.new_elem_buffer("out", 4), hal.new_elem_buffer("coeffs", 60), mix),
              ExitedWithCode(101), HasSubstr("input.size() == 16 * output.size()"));
  EXPECT_EXIT(hal.fri_fold(hal.new_elem_buffer("out", 6), hal.new_elem_buffer("coeffs", 96), mix),
              ExitedWithCode(101), HasSubstr("output.size() == 4 * count"));
}

}  // namespace
}  // namespace ornix
