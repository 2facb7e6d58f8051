/*
 * Runs small hand-built step programs through poly_ext_eval and checks the resulting total and
 * multiplier. It then checks how layout_get_digest rebuilds a digest from a slice of globals.
 * Steps fill fp slots and mix slots in list order, and the death test shows that an fp_vars count
 * not matching the slots written is fatal.
 */
#include "zkp/verify/step_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/verify/layout.h"

namespace ornix {
namespace {

// Arguments are the operands a, b and c, then the constant. The Step initializer places the op
// code and value before the operands.
Step op(StepOp o, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0, uint32_t value = 0) {
  return Step{static_cast<uint32_t>(o), value, a, b, c};
}

MixAccumulator run(const std::vector<Step>& steps, size_t fp_vars, size_t mix_vars, FpExt mix,
                   std::span<const Fp> outputs = {}, std::span<const Fp> globals_mix = {}) {
  // The fourth field is mix_vars - 1, the index of the last mix slot.
  StepProgram p{steps, fp_vars, mix_vars, mix_vars - 1};
  return poly_ext_eval(p, mix, {}, outputs, globals_mix);
}

TEST(StepProgramTest, SingleConstraint) {
  FpExt mix(Fp(3), Fp(1), Fp(0), Fp(2));
  // The sequence puts 5 into fp0, opens a mix slot, then adds one constraint on fp0. The expected
  // total 5 and multiplier mix show the pattern: a constraint adds its value times the current
  // multiplier, then multiplies the multiplier by mix.
  auto r = run({op(StepOp::PushConst, 0, 0, 0, 5), op(StepOp::MixStart), op(StepOp::MixConstraint, 0, 0)}, 1, 2, mix);
  EXPECT_EQ(r.total, FpExt(Fp(5)));
  EXPECT_EQ(r.multiplier, mix);
}

// With condition 0 the inner total is dropped, but the inner constraint still advances the outer
// multiplier. So the multiplier ends at mix, not at one.
TEST(StepProgramTest, ZeroConditionKeepsTotalButAdvancesMultiplier) {
  FpExt mix(Fp(7));
  std::vector<Step> steps = {
      op(StepOp::PushConst, 0, 0, 0, 0),   // fp0: condition 0
      op(StepOp::PushConst, 0, 0, 0, 9),   // fp1
      op(StepOp::MixStart),                // mix0 outer
      op(StepOp::MixStart),                // mix1 inner
      op(StepOp::MixConstraint, 1, 1),     // mix2 inner with one constraint
      op(StepOp::MixConditional, 0, 0, 2), // mix3
  };
  auto r = run(steps, 2, 4, mix);
  EXPECT_EQ(r.total, FpExt());
  EXPECT_EQ(r.multiplier, mix);
}

TEST(StepProgramTest, ConstantsReduceAndGlobalsPickTheirSlice) {
  std::vector<Fp> outputs = {Fp(10)}, mix = {Fp(20)};
  std::vector<Step> steps = {
      op(StepOp::PushConst, 0, 0, 0, Fp::kP + 4),  // fp0 = 4
      op(StepOp::PushGlobal, 1, 0),                // fp1 = mix[0] = 20
      op(StepOp::Mul, 0, 1),                       // fp2 = 80
      op(StepOp::MixStart),
      op(StepOp::MixConstraint, 0, 2),
  };
  // PushGlobal with 1 reads the second slice. Swapping the two slices therefore turns fp1 from 20
  // into 10 and the product from 80 into 40.
  EXPECT_EQ(run(steps, 3, 2, FpExt::one(), outputs, mix).total, FpExt(Fp(80)));
  EXPECT_EQ(run(steps, 3, 2, FpExt::one(), mix, outputs).total, FpExt(Fp(40)));
}

TEST(StepProgramDeathTest, WrongCapacityIsFatal) {
  std::vector<Step> steps = {op(StepOp::PushConst, 0, 0, 0, 1), op(StepOp::MixStart)};
  // The program writes one fp slot but declares two, so evaluation exits with code 101.
  EXPECT_EXIT(run(steps, 2, 1, FpExt::one()), ::testing::ExitedWithCode(101), "Miscalculated capacity for fp_vars");
}

TEST(LayoutTest, DigestFromHalfWords) {
  std::vector<Fp> globals(16);
  for (size_t k = 0; k < 8; ++k) globals[2 * k] = Fp(static_cast<uint32_t>(k + 1));
  // Each digest word comes from a pair of globals. With the odd slots zero, the words equal the
  // even slots, so the even slot of each pair is the low half.
  auto d = layout_get_digest(globals, DigestLayout::consecutive(0));
  ASSERT_TRUE(d.ok());
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(d->words[k], k + 1);

  globals[5] = Fp(0xFFFF);
  EXPECT_TRUE(layout_get_digest(globals, DigestLayout::consecutive(0)).ok());
  // A half above 0xFFFF is rejected. A 15-element slice is one short of the 16 halves a digest
  // needs.
  globals[5] = Fp(0x10000);
  EXPECT_EQ(layout_get_digest(globals, DigestLayout::consecutive(0)).error().message(),
            "number too large to fit in target type");
  globals[5] = Fp(0);
  EXPECT_EQ(layout_get_digest(std::span<const Fp>(globals).first(15), DigestLayout::consecutive(0)).error().message(),
            "could not convert slice to array");
}

}  // namespace
}  // namespace ornix
