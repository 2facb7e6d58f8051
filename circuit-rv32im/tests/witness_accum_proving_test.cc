// The slow runs of the accumulation over real segments: every segment of the built-in guest
// over 27 input bytes in segments of po2 15 and of po2 13 (3,335 segments), and over 100,000
// bytes in segments of po2 16 and in one of po2 20.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/witness_accum_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessAccumSlow, BuiltinGuestEverySegmentCloses) {
  for (const GuestCase& c : {GuestCase{"", 27, 15}, GuestCase{"", 27, 13}}) EXPECT_GT(check_guest_accum(c), 0u);
}

TEST(WitnessAccumSlow, BuiltinGuestLargeInputCloses) {
  for (const GuestCase& c : {GuestCase{"", 100000, 16}, GuestCase{"", 100000, 20}}) EXPECT_GT(check_guest_accum(c), 0u);
}

}  // namespace
}  // namespace ornix::rv32im::testing
