// The slower cases of the polynomial over honest traces: the accelerator guests and larger
// segments are zero at every row, and the built-in guest's written cells are all constrained
// but the listed free ones.
#include "circuit-rv32im/tests/witness_constraints_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessConstraintsSlow, HonestSegmentsAreZeroAtEveryRow) {
  for (const GuestCase& c : {GuestCase{"ecalls", 0, 15}, GuestCase{"pages", 0, 16}, GuestCase{"", 1000, 16},
                             GuestCase{"loop", 0, 14, 3000}})
    expect_honest_segment(c);
}

TEST(WitnessConstraintsSlow, EveryWrittenCellIsConstrained) {
  for (const GuestCase& c : {GuestCase{"", 0, 14}, GuestCase{"ecalls", 0, 15}}) expect_no_free_cells(c);
}

}  // namespace
}  // namespace ornix::rv32im::testing
