// The big-integer extraction walks the Top step over a row with loads only: zeros on every
// row that is not a BigInt0 row, the row's own BigInt0 state otherwise (digits of 256 or more
// unchanged: their range flag only reaches the check hook). Constraint mode gives the same
// numbers on these rows, the state cells times the BigInt0 selector.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "circuit-rv32im/components/accum/tests/accum_rig.h"
#include "circuit-rv32im/components/arms/bigint0.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

std::array<Fp, 18> fields(const BigIntTopStateStruct<Fp>& r) {
  std::array<Fp, 18> out{r.polyOp, r.coeff};
  for (size_t i = 0; i < 16; ++i) out[2 + i] = r.digits[i];
  return out;
}

// The state cells of a BigInt0 row: op, coefficient and digits, one digit out of byte range.
std::array<Fp, 18> state_of_row(uint32_t seed) {
  std::array<Fp, 18> out{Fp(3 + seed % 3), Fp(4 + seed % 4)};
  for (size_t i = 0; i < 16; ++i) out[2 + i] = Fp(static_cast<uint32_t>(i == 5 ? 300 : 10 * i + seed));
  return out;
}

TEST(TopExtract, EveryArmAndMinor) {
  for (uint32_t arm = 0; arm < kMajorArms; ++arm) {
    for (uint32_t minor = 0; minor < 8; ++minor) {
      SCOPED_TRACE(std::string(kArmTerms[arm].name) + " minor " + std::to_string(minor));
      Segment s(4);
      s.set_bigint(0, 2, 9, {1, 2, 3});  // the previous row: its state must not be taken
      s.set_arm(1, arm, minor);
      std::array<Fp, 18> want{};
      if (arm == BigInt0) {
        want = state_of_row(minor);
        for (uint16_t i = 0; i < 18; ++i) s.set_data(1, kBigIntStateColumn + 3 + i, want[i]);
      }
      BigIntTopStateStruct<Fp> got;
      ASSERT_EQ(s.extract(1, got), "");
      EXPECT_EQ(fields(got), want);
      EXPECT_EQ(fields(s.extract_terms(1)), want);
    }
  }
}

// The walk loads the whole state record, also the cells that are not part of the result.
TEST(TopExtract, UnsetCellOfTheStateFailsInAStrictBuffer) {
  Segment s(4);
  s.set_bigint(2, 1, 4, {7});
  BigIntTopStateStruct<Fp> got;
  ASSERT_EQ(s.extract(2, got), "");
  s.set_data(2, kBigIntStateColumn + 21, Fp::from_raw(UNSET_CELL));
  ::testing::internal::CaptureStdout();  // the accessor's diagnostic line
  EXPECT_EQ(s.extract(2, got), "Read of unset value");
  ::testing::internal::GetCapturedStdout();
}

// The walk enters the components of the row's arms: a big-integer step whose memory-operation
// selectors are all 0 stops it, as the Top step's mux would.
TEST(TopExtractDeathTest, NestedMuxWithoutASelectorIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Segment s(4);
  s.set_bigint(1, 1, 4, {7});
  for (uint32_t i = 0; i < 3; ++i)
    s.set_data(1, kTopLayout[cpu::kBigInt0LayoutFirst + bigint0_detail::kStep + bigint_step::kSelect + i], Fp());
  BigIntTopStateStruct<Fp> got;
  EXPECT_EXIT(s.extract(1, got), ::testing::ExitedWithCode(101), "Reached unreachable mux arm");
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
