// The slow runs of the witness of every cycle: the built-in guest over 100,000 input bytes,
// in segments of po2 16 and in one segment of po2 20.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/witness_top_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessTopSlow, BuiltinGuestLargeInput) {
  std::map<int, std::set<uint16_t>> unset;
  for (const GuestCase& c : {GuestCase{"", 100000, 16}, GuestCase{"", 100000, 20}}) check_guest(c, unset);
  expect_unwritten_as_listed(unset);
}

}  // namespace
}  // namespace ornix::rv32im::testing
