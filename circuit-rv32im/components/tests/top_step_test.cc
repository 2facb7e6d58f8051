// The Top step's own cells: the first-cycle branch and its check of the last row, the cycle
// register, the major selector, and the chain positions of the arms' blocks.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/tests/arm_rig.h"
#include "circuit-rv32im/components/top_step.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

void run_top(WitnessMode& x) { exec_Top(x, cpu::kTopLayout); }

// The last row hands over `state`; cycle 0 is a done cycle (Control0 minor 7).
void prepare_first_cycle(ArmRig& rig, uint32_t last_state, uint8_t major, uint8_t minor) {
  const uint64_t last = rig.rows() - 1;
  rig.set(16, last, Fp(last_state));
  for (uint16_t col : {0, 14, 15, 17}) rig.set(col, last, Fp(123));
  rig.preflight(0).major = major;
  rig.preflight(0).minor = minor;
  rig.at_cycle(0);
}

TEST(TopStepTest, FirstCycleRequiresTheLastRowToEndDone) {
  ArmRig rig;
  prepare_first_cycle(rig, 6, 7, 7);
  EXPECT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }),
            "[0]: eqz failure at: Top(qalgen/circuit/rv32im/v2/dsl/top.qal:50)");
  EXPECT_EQ(rig.value(18), 1u);
  EXPECT_FALSE(rig.is_set(0));
}

TEST(TopStepTest, MajorOutsideTheArmsFailsTheOneHot) {
  ArmRig rig;
  prepare_first_cycle(rig, 7, 13, 0);
  EXPECT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }),
            "[0]: eqz failure at: OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
  EXPECT_EQ(rig.value(0), 0u) << "cycle 0 whatever the last row holds";
}

TEST(TopStepTest, HeadTermsComeFirstInTheirOrder) {
  // The first-cycle bit, the two first-cycle blocks, the two one-hots, then the thirteen arm
  // blocks; the four next-state registers close the chain.
  const std::string shape = term_shape([](auto& x) { exec_Top(x, cpu::kTopLayout); });
  ASSERT_GT(shape.size(), 33u);
  EXPECT_EQ(shape.substr(0, 1), "b");
  EXPECT_EQ(shape.substr(shape.size() - 4), "bbbb");
}

// The number of terms of each built arm's block in the Top step's chain (its position span,
// constant-0 terms included), and the head's own terms before the first block.
TEST(TopStepTest, ArmBlocksSpanTheirChainPositions) {
  auto count = [](auto arm, uint32_t first) {
    Listing listing([](size_t, size_t, size_t, size_t) { return Fp(1); });
    ListingMode x(listing);
    arm(x, x.konst(3), const_input(x, 0, 0x10000, 48, 1), cpu::kTopLayout + first);
    return x.result().terms.size();
  };
  using X = ListingMode;
  using V = ValOf<X>;
  using In = InstInputStruct<V>;
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Misc0(x, c, i, l); }, cpu::kMisc0LayoutFirst), 388u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Misc1(x, c, i, l); }, cpu::kMisc1LayoutFirst), 411u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Misc2(x, c, i, l); }, cpu::kMisc2LayoutFirst), 179u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Mul0(x, c, i, l); }, cpu::kMul0LayoutFirst), 421u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Div0(x, c, i, l); }, cpu::kDiv0LayoutFirst), 873u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Mem0(x, c, i, l); }, cpu::kMem0LayoutFirst), 151u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Mem1(x, c, i, l); }, cpu::kMem1LayoutFirst), 168u);
  EXPECT_EQ(count([](X& x, V c, In i, Layout l) { return exec_Control0(x, c, i, l); }, cpu::kControl0LayoutFirst),
            884u);

  Listing listing([](size_t, size_t, size_t, size_t) { return Fp(1); });
  ListingMode x(listing);
  exec_Top(x, cpu::kTopLayout);
  const auto& terms = x.result().terms;
  std::vector<size_t> top_level;
  for (size_t pos = 0; pos < terms.size(); ++pos)
    if (listing.term(terms[pos]).depth == 0) top_level.push_back(pos);
  // The first-cycle bit at 0, its two blocks at 1..3, the one-hots 4..28; the four
  // next-state registers close the chain.
  ASSERT_EQ(top_level.size(), 30u);
  for (size_t k = 0; k < 25; ++k) EXPECT_EQ(top_level[1 + k], 4 + k);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(top_level[26 + k], terms.size() - 4 + k);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
