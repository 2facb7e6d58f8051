// Complete witnesses of builder programs satisfy the recursion circuit's constraint
// polynomial on every row; a changed cell breaks it; the recorded step program is the
// polynomial the kernels give.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/tests/test_programs.h"
#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/tests/full_witness.h"
#include "zkp/prove/constraint_eval.h"
#include "zkp/prove/tests/check_program_agreement.h"

namespace ornix::recursion {
namespace {

// One program touching every row kind the builder emits.
RecursionProgram mixed_program() {
  ProgramBuilder b;
  every_micro_op(b);
  b.bit_and_elem(b.konst(Fp(0x5A5A1234)), b.konst(Fp(1u << 4)));
  const Cell h = b.hash_pair(digest_cells(b, 1), digest_cells(b, 100));
  std::vector<Cell> elems;
  for (uint32_t i = 0; i < 20; ++i) elems.push_back(b.konst(Fp(1000 + 7 * i)));
  b.hash_elems(elems);
  const Cell d = b.sha256(message_cells(b, "abc"));
  return b.finish(h, d).value();
}

TEST(RecursionWitnessTest, EveryRowSatisfiesThePolynomial) {
  const RecursionProgram p = mixed_program();
  for (uint32_t mode : {0u, 1u}) {
    FullWitness w(p, kEveryMicroOpInput, 10, mode);
    EXPECT_EQ(w.failing_rows(), std::vector<size_t>{}) << "mode " << mode;
    // The running product is back at one before WOM_FINI.
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(w.accum[j * w.steps + w.rows - 2], j == 0 ? Fp::one() : Fp()) << j;
  }
}

// INV of zero has no satisfying result: the kernel writes zero and the row's first product
// term stays 1.
TEST(RecursionWitnessTest, InverseOfZeroCannotBeProved) {
  ProgramBuilder b;
  const Cell d = digest_cells(b, 1);
  b.inv(kZeroCell);
  const RecursionProgram p = b.finish(d, d).value();
  const FullWitness w(p, {}, 10);
  std::vector<size_t> inv_rows;
  for (size_t r = 0; r < p.rows(); ++r)
    for (size_t s = 0; s < kMicroSlots; ++s)
      if (p.row(r)[kSelMicro] != Fp::zero() && p.row(r)[micro_slot_column(s)] == Fp(4)) inv_rows.push_back(r);
  ASSERT_EQ(inv_rows.size(), 1u);
  EXPECT_EQ(w.failing_rows(), inv_rows);
}

TEST(RecursionWitnessTest, AChangedCellBreaksThePolynomial) {
  const RecursionProgram p = mixed_program();
  const FullWitness base(p, kEveryMicroOpInput, 10);
  std::mt19937 rng(5);
  // Cells of program rows in every group; a cell no term reads at its row may leave the
  // polynomial zero, so count how many changes are caught over many draws.
  size_t caught = 0, tries = 0;
  for (int t = 0; t < 300; ++t) {
    FullWitness w = base;
    const size_t row = rng() % w.rows;
    const size_t group = rng() % 3;
    std::vector<Fp>& buf = group == 0 ? w.accum : group == 1 ? w.code : w.data;
    const size_t cols = group == 0 ? kAccumColumns : group == 1 ? kCodeSize : kDataColumns;
    const size_t col = rng() % cols;
    buf[col * w.steps + row] += Fp(7);
    ++tries;
    bool broken = false;
    for (size_t r : {row, row + 1, row + 2, row + 4, row + 7, row + 15, row + 16, row + 68})
      if (w.poly(r % w.steps) != FpExt()) broken = true;
    caught += broken;
  }
  // Most cells of a program row are bound: the code words, every written data cell, the
  // accumulators.
  EXPECT_GT(caught * 10, tries * 6) << caught << " of " << tries;
  // Every one of these is bound.
  struct Cell3 {
    size_t group, col, row;
  };
  const size_t micro = 2, sha_load = p.rows() - 80;
  for (const Cell3& c : {Cell3{2, 16, micro}, Cell3{2, 90, micro}, Cell3{1, 8, micro}, Cell3{0, 0, micro},
                         Cell3{0, 5, micro}, Cell3{2, 0, micro}, Cell3{2, 50, micro}}) {
    FullWitness w = base;
    std::vector<Fp>& buf = c.group == 0 ? w.accum : c.group == 1 ? w.code : w.data;
    buf[c.col * w.steps + c.row] += Fp(7);
    EXPECT_NE(w.failing_rows(), std::vector<size_t>{}) << c.group << "/" << c.col << "/" << c.row;
  }
  (void)sha_load;
}

// Random rows of random cells: the verifier's recorded program and the templated
// evaluation agree.
TEST(RecursionWitnessTest, RecordedProgramMatchesTheKernels) {
  const RecursionSystem& system = recursion_system();
  std::mt19937_64 rng(3);
  auto fp = [&] { return Fp(static_cast<uint32_t>(rng() % Fp::kP)); };
  for (int trial = 0; trial < 3; ++trial) {
    std::vector<FpExt> eval_us(system.taps().tap_count());
    for (auto& u : eval_us) u = FpExt(fp(), fp(), fp(), fp());
    std::vector<Fp> outputs(kGlobalCount), mix(kMixSize);
    for (Fp& o : outputs) o = fp();
    for (Fp& m : mix) m = fp();
    const FpExt z(fp(), fp(), fp(), fp());
    const MixAccumulator recorded = poly_ext_eval(system.program(), z, eval_us, outputs, mix);
    PointContext ctx(system.owned_taps(), eval_us, outputs, mix, z);
    const MixAccumulator direct = system.circuit().constraints(ctx);
    EXPECT_EQ(recorded.total, direct.total);
    EXPECT_NE(recorded.total, FpExt());
  }
}

// The compiled check program the prover runs equals the recorded step program at every row
// of random cells, on every kernel the processor has.
TEST(RecursionWitnessTest, CheckProgramEqualsTheStepProgramOnRandomRows) {
  ornix::testing::expect_check_program_matches_step_program(recursion_system(), 4, 19);
}

}  // namespace
}  // namespace ornix::recursion
