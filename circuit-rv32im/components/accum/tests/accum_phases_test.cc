// The three phases against a plain serial recomputation of the running sums, and the same
// buffers whatever the number of chunks (threads) the rows are cut into.
#include <gtest/gtest.h>

#include <random>

#include "circuit-rv32im/components/accum/tests/accum_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

constexpr uint64_t kRows = 64;
constexpr uint64_t kBigIntFirst = 18;  // a run across the chunk boundary at row 20 of 7 chunks

// Every row of an arm whose layout is described, with random counts and fields in all its
// argument entries.
Segment random_segment(uint32_t seed) {
  Segment s(kRows, seed);
  std::mt19937 rng(seed);
  std::vector<uint32_t> arms;
  for (uint32_t k = 0; k < kMajorArms; ++k)
    if (arm_layout_described(kTopLayout, kArmTerms[k])) arms.push_back(k);
  for (uint64_t r = 0; r < kRows; ++r) {
    const uint32_t arm = arms[rng() % arms.size()];
    s.set_arm(r, arm, rng() % 8);
    for (size_t i = 0; i < kArmTerms[arm].terms.size(); ++i) {
      s.set_data(r, Segment::term_column(arm, i, 0), Fp(rng() % 5) - Fp(2));
      for (uint32_t f = 1; f <= term_fields(kArmTerms[arm].terms[i].kind); ++f)
        s.set_data(r, Segment::term_column(arm, i, f), Fp(rng() % 70000));
    }
  }
  add_bigint_product_run(s, kBigIntFirst);
  return s;
}

TEST(AccumPhases, MatchASerialRecomputation) {
  Segment s = random_segment(3);
  ASSERT_EQ(s.accumulate(), "");
  EXPECT_EQ(serial_sums_mismatch(s.cells()), "");
  // Columns past each arm's last group stay unset.
  for (uint64_t r = 0; r < kRows; ++r) {
    const size_t groups = (kArmTerms[major_arm_of(s.cells(), r)].terms.size() + 2) / 3;
    for (uint16_t col = 23 + 4 * groups; col < 99; ++col) EXPECT_EQ(s.accum_raw(r, col), UNSET_CELL) << r << " " << col;
  }
  // Only row 0, which receives the segment's total, fails its checks: the sums do not close.
  EXPECT_EQ(s.failing_rows(), std::vector<uint64_t>{0});
}

TEST(AccumPhases, SameBuffersForAnyNumberOfChunks) {
  Segment one = random_segment(5);
  ASSERT_EQ(one.accumulate(1), "");
  for (uint64_t chunks : {2, 7, 64, 0}) {
    SCOPED_TRACE(chunks);
    Segment s = random_segment(5);
    ASSERT_EQ(s.accumulate(chunks), "");
    EXPECT_TRUE(s.accum_cells() == one.accum_cells());
  }
}

TEST(AccumPhases, RunningSumsWrapModuloP) {
  cpu::RawBuffer accum{nullptr, 3, ACCUM_COLUMNS, false};
  std::vector<uint32_t> cells(3 * ACCUM_COLUMNS, UNSET_CELL);
  accum.buf = cells.data();
  const Fp big = Fp() - Fp(1);
  for (uint64_t r = 0; r < 3; ++r)
    for (uint16_t k = 0; k < 4; ++k) cells[(99 + k) * 3 + r] = (big * Fp(k + 1)).raw();
  cells[23 * 3 + 1] = Fp(5).raw();
  cpu::accum_phase2(accum, 3);
  cpu::accum_phase3(accum, 3, 2);
  for (uint16_t k = 0; k < 4; ++k)
    for (uint64_t r = 0; r < 3; ++r) EXPECT_EQ(Fp::from_raw(cells[(99 + k) * 3 + r]), big * Fp(k + 1) * Fp(r + 1));
  EXPECT_EQ(Fp::from_raw(cells[23 * 3 + 1]), Fp(5) + big);  // row 1 gains row 0's sum
  EXPECT_EQ(cells[23 * 3 + 0], UNSET_CELL);                 // unwritten cells stay unset
  EXPECT_EQ(cells[98 * 3 + 2], UNSET_CELL);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
