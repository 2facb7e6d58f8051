// The compiled check program the prover runs equals the recorded step program the verifier
// runs, at every row of random cells, on every kernel the processor has.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "zkp/prove/tests/check_program_agreement.h"

namespace ornix::circuit::rv32im_v2 {
namespace {

TEST(Rv32imCheckProgramTest, EqualsTheStepProgramOnRandomRows) {
  ornix::testing::expect_check_program_matches_step_program(rv32im_constraint_system(), 3, 23);
  ornix::testing::expect_check_program_matches_step_program(rv32im_constraint_system(), 3, 24, true);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2
