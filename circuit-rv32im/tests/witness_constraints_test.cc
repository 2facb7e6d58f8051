// The constraint polynomial over honest traces: after the witness, the accumulation and the
// zeroing of unset cells, it is zero at every row of a guest segment; and a changed cell
// makes it nonzero.
#include "circuit-rv32im/tests/witness_constraints_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessConstraints, HonestSegmentsAreZeroAtEveryRow) {
  for (const GuestCase& c : {GuestCase{"", 0, 14}, GuestCase{"instructions", 0, 14}}) expect_honest_segment(c);
}

}  // namespace
}  // namespace ornix::rv32im::testing

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessConstraints, EveryWrittenCellIsConstrained) {
  expect_no_free_cells(GuestCase{"instructions", 0, 14});
}

}  // namespace
}  // namespace ornix::rv32im::testing
