// The one-source machinery: tap tables derived from the constraint code, the recorded step
// program against the templated evaluators, and the prover's row evaluation.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/verify/poly_eval.h"
#include "zkp/prove/tests/check_program_agreement.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

using testing::FibCircuit;
using testing::FibSystem;

Fp random_fp(std::mt19937_64& rng) { return Fp(static_cast<uint32_t>(rng() % Fp::kP)); }
FpExt random_ext(std::mt19937_64& rng) {
  return FpExt(random_fp(rng), random_fp(rng), random_fp(rng), random_fp(rng));
}

TEST(TapTableBuilderTest, RegistersAndCombosFollowTheCellsRead) {
  FibSystem system(FibCircuit{2});
  const TapTable& t = system.taps();
  // accum: acc {0,1}, square {0}; code: three selectors {0}; data: fib {0,1,2}, count {0,1},
  // half {0,2}, two payload columns {0,1}.
  EXPECT_EQ(t.group_width(0), 2u);
  EXPECT_EQ(t.group_width(1), 3u);
  EXPECT_EQ(t.group_width(2), 5u);
  EXPECT_EQ(t.register_count, 10u);
  EXPECT_EQ(t.tap_count(), 17u);
  EXPECT_EQ((std::vector<size_t>(t.group_starts.begin(), t.group_starts.end())), (std::vector<size_t>{0, 3, 6, 17}));
  ASSERT_EQ(t.combo_count, 4u);
  EXPECT_EQ((std::vector<uint16_t>(t.combo_backs.begin(), t.combo_backs.end())),
            (std::vector<uint16_t>{0, 0, 1, 0, 1, 2, 0, 2}));
  EXPECT_EQ((std::vector<uint16_t>(t.combo_starts.begin(), t.combo_starts.end())), (std::vector<uint16_t>{0, 1, 3, 6, 8}));
  EXPECT_EQ(t.combo_back_total, 8u);
  // Every register's backs are its combo's, in order, and its records carry its size.
  size_t regs = 0;
  t.for_each_register([&](size_t first, const TapRecord& reg) {
    auto backs = t.combo(reg.combo);
    ASSERT_EQ(backs.size(), reg.tap_count);
    for (size_t j = 0; j < backs.size(); ++j) {
      EXPECT_EQ(t.taps[first + j].back, backs[j]);
      EXPECT_EQ(t.taps[first + j].offset, reg.offset);
      EXPECT_EQ(t.taps[first + j].tap_count, reg.tap_count);
    }
    ++regs;
  });
  EXPECT_EQ(regs, t.register_count);
  EXPECT_EQ(system.owned_taps().tap_index(kRegisterGroupData, FibCircuit::kFib, 2), 8u);
  EXPECT_EQ(system.degree(), 3u);
}

TEST(TapTableBuilderTest, UnknownTapStops) {
  FibSystem system(FibCircuit{0});
  EXPECT_DEATH(system.owned_taps().tap_index(kRegisterGroupData, FibCircuit::kCount, 2), "no tap for column 1");
}

// The recorded program and the templated evaluator agree at random points, including the
// multiplier, for several widths.
TEST(RecordedProgramTest, MatchesTemplatedEvaluatorOnRandomInputs) {
  std::mt19937_64 rng(7);
  for (size_t payload : {0, 1, 5}) {
    FibSystem system(FibCircuit{payload});
    const StepProgram& program = system.program();
    EXPECT_EQ(program.steps.size(), program.fp_vars + program.mix_vars);
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<FpExt> eval_us(system.taps().tap_count());
      for (auto& u : eval_us) u = random_ext(rng);
      std::vector<Fp> outputs = {random_fp(rng), random_fp(rng), random_fp(rng)};
      std::vector<Fp> mix = {random_fp(rng), random_fp(rng)};
      const FpExt constraint_mix = random_ext(rng);
      MixAccumulator recorded = poly_ext_eval(program, constraint_mix, eval_us, outputs, mix);
      PointContext ctx(system.owned_taps(), eval_us, outputs, mix, constraint_mix);
      MixAccumulator direct = system.circuit().constraints(ctx);
      EXPECT_EQ(recorded.total, direct.total) << "payload " << payload;
      EXPECT_EQ(recorded.multiplier, direct.multiplier);
      EXPECT_NE(recorded.total, FpExt());
      // Swapping outputs and mix changes the value: the slices are not confused.
      std::vector<Fp> mix_as_outputs = {mix[0], mix[1], random_fp(rng)};
      MixAccumulator swapped = poly_ext_eval(program, constraint_mix, eval_us, mix_as_outputs, outputs);
      EXPECT_NE(swapped.total, recorded.total);
    }
  }
}

// A circuit with extension-valued terms: four data cells taken as the lanes of one
// extension element, once at the top and once under a selector.
struct ExtTermCircuit {
  ProtocolInfo tag() const { return ProtocolInfo("EXTTEST:v1______"); }
  size_t output_count() const { return 0; }
  size_t mix_size() const { return 0; }
  std::array<size_t, 3> group_widths() const { return {1, 1, 5}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    std::array<typename C::Val, 4> lanes = {c.tap(kRegisterGroupData, 0, 0), c.tap(kRegisterGroupData, 1, 0),
                                            c.tap(kRegisterGroupData, 2, 0), c.tap(kRegisterGroupData, 3, 0)};
    auto top = c.mix_start();
    top = c.constrain(top, c.tap(kRegisterGroupData, 4, 0) - c.konst(2));
    top = c.constrain_ext(top, lanes);
    auto inner = c.mix_start();
    lanes[0] = lanes[0] - c.tap(kRegisterGroupData, 4, 0);
    inner = c.constrain_ext(inner, lanes);
    return c.mix_if(top, c.tap(kRegisterGroupCode, 0, 0), inner);
  }
};

// An extension-valued term counts as one term and means l0 + l1 x + l2 x^2 + l3 x^3 in the
// recorded program, at a point and on a row alike.
TEST(ExtensionTermTest, OneTermInEveryEvaluation) {
  std::mt19937_64 rng(3);
  ConstraintSystem<ExtTermCircuit> system(ExtTermCircuit{});
  EXPECT_EQ(system.constraint_count(), 3u);
  std::vector<FpExt> eval_us(system.taps().tap_count());
  for (auto& u : eval_us) u = random_ext(rng);
  const FpExt mix = random_ext(rng);
  MixAccumulator recorded = poly_ext_eval(system.program(), mix, eval_us, {}, {});
  PointContext ctx(system.owned_taps(), eval_us, {}, {}, mix);
  EXPECT_EQ(recorded.total, system.circuit().constraints(ctx).total);

  // On base-field cells: data (d0..d4), code selector s.
  const Fp d[5] = {random_fp(rng), random_fp(rng), random_fp(rng), random_fp(rng), Fp(7)};
  const Fp s = random_fp(rng);
  const FpExt lanes(d[0], d[1], d[2], d[3]);
  const FpExt expect = FpExt(d[4] - Fp(2)) + mix * lanes + mix * mix * (FpExt(s) * (lanes - FpExt(d[4])));
  std::vector<Fp> accum = {Fp()}, code = {s}, data(d, d + 5);
  const Fp* cols[3] = {accum.data(), code.data(), data.data()};
  const std::vector<FpExt> pows = system.mix_powers(mix);
  EXPECT_EQ(system.eval_row(cols, 1, 0, nullptr, nullptr, pows.data()), expect);
}

// The prover's row evaluation (base-field cells, powers from a table) equals the point
// evaluation with the same cells embedded in the extension.
TEST(RowEvaluationTest, MatchesPointEvaluationOfTheSameCells) {
  std::mt19937_64 rng(11);
  FibSystem system(FibCircuit{3});
  const size_t domain = 64;
  const auto widths = system.circuit().group_widths();
  std::array<std::vector<Fp>, 3> groups;
  for (size_t g = 0; g < 3; ++g) {
    groups[g].resize(widths[g] * domain);
    for (auto& v : groups[g]) v = random_fp(rng);
  }
  const Fp* cols[3] = {groups[0].data(), groups[1].data(), groups[2].data()};
  std::vector<Fp> outputs = {random_fp(rng), random_fp(rng), random_fp(rng)};
  std::vector<Fp> mix = {random_fp(rng), random_fp(rng)};
  const FpExt poly_mix = random_ext(rng);
  const std::vector<FpExt> pows = system.mix_powers(poly_mix);
  const TapTable& t = system.taps();
  for (size_t row : {0, 1, 5, 63}) {
    std::vector<FpExt> eval_us;
    for (const TapRecord& tap : t.taps)
      eval_us.push_back(FpExt(groups[tap.group][tap.offset * domain + (row + domain - 4 * tap.back) % domain]));
    PointContext ctx(system.owned_taps(), eval_us, outputs, mix, poly_mix);
    EXPECT_EQ(system.eval_row(cols, domain, row, outputs.data(), mix.data(), pows.data()),
              system.circuit().constraints(ctx).total)
        << "row " << row;
  }
  // Tiles of consecutive rows, including the ones whose taps wrap around row 0, agree lane
  // by lane with the single rows.
  for (size_t row0 : {size_t(0), size_t(16), domain - FibSystem::kTile}) {
    auto tile = system.eval_tile(cols, domain, row0, outputs.data(), mix.data(), pows.data());
    for (size_t i = 0; i < FibSystem::kTile; ++i)
      EXPECT_EQ(tile[i], system.eval_row(cols, domain, row0 + i, outputs.data(), mix.data(), pows.data()))
          << "row " << row0 + i;
  }
}

// The check hook (tiles, dispatched to the processor's best variant) writes each row's value
// divided by x^n - 1, component-major.
TEST(RowEvaluationTest, CheckHookDividesEachRowByTheVanishingValue) {
  std::mt19937_64 rng(5);
  FibSystem system(FibCircuit{4});
  CpuHal hal(poseidon2_hash_suite());
  // po2 2: a domain smaller than one tile, evaluated row by row; po2 5: whole tiles.
  for (size_t po2 : {2, 5}) {
  SCOPED_TRACE(po2);
  const size_t n = size_t(1) << po2, domain = 4 * n;
  const auto widths = system.circuit().group_widths();
  std::vector<CpuBuffer<Fp>> groups;
  std::array<std::vector<Fp>, 3> cells;
  for (size_t g = 0; g < 3; ++g) {
    cells[g].resize(widths[g] * domain);
    for (auto& v : cells[g]) v = random_fp(rng);
    groups.push_back(hal.elem_buffer_from_slice("evaluated", cells[g]));
  }
  std::vector<Fp> outputs = {random_fp(rng), random_fp(rng), random_fp(rng)};
  std::vector<Fp> mix = {random_fp(rng), random_fp(rng)};
  const FpExt poly_mix = random_ext(rng);
  CpuBuffer<Fp> check = hal.new_elem_buffer("check_poly", 4 * domain);
  system.eval_check(check, {&groups[0], &groups[1], &groups[2]}, hal.elem_buffer_from_slice("mix", mix),
                    hal.elem_buffer_from_slice("global", outputs), poly_mix, po2, n);
  const std::vector<FpExt> pows = system.mix_powers(poly_mix);
  const Fp* cols[3] = {cells[0].data(), cells[1].data(), cells[2].data()};
  auto got = check.read_slice();
  // Every kernel the processor runs gives the same cells as the dispatched one.
  std::array<Fp, 4> inv_zeroed;
  for (size_t k = 0; k < 4; ++k)
    inv_zeroed[k] = (Fp(3).pow(n) * ROOTS_OF_UNITY_INV[2].pow(k) - Fp::one()).inv();
  if (domain % CheckProgram::kRows == 0) {
    for (CheckKernel kernel : available_check_kernels()) {
      std::vector<Fp> cells_k(4 * domain);
      system.check_program().eval(cols, domain, outputs.data(), mix.data(), poly_mix, inv_zeroed, cells_k.data(), kernel);
      EXPECT_TRUE(std::equal(cells_k.begin(), cells_k.end(), got.begin())) << "kernel " << int(kernel);
    }
  }
  const Fp w = ROOTS_OF_UNITY_INV[po2 + 2];
  for (size_t row = 0; row < domain; ++row) {
    const Fp x = Fp(3) * w.pow(row);
    const Fp inv = (x.pow(n) - Fp::one()).inv();
    const FpExt v = system.eval_row(cols, domain, row, outputs.data(), mix.data(), pows.data());
    for (size_t k = 0; k < 4; ++k) ASSERT_EQ(got[k * domain + row], v[k] * inv) << "row " << row << " component " << k;
  }
  }
}

// What the check tape folds away: terms and blocks that are constant zero (their powers
// still count), products by 0 and 1, sums with 0, x - x, blocks shared under two selectors,
// a term whose lanes 1 to 3 are zero, and constants computed from constants.
struct FoldingCircuit {
  ProtocolInfo tag() const { return ProtocolInfo("FOLDTEST:v1_____"); }
  size_t output_count() const { return 1; }
  size_t mix_size() const { return 1; }
  std::array<size_t, 3> group_widths() const { return {1, 2, 3}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    const auto zero = c.konst(0), one = c.konst(1);
    const auto x = c.tap(kRegisterGroupData, 0, 0), y = c.tap(kRegisterGroupData, 1, 1);
    const auto z = c.tap(kRegisterGroupData, 2, 3), a = c.tap(kRegisterGroupAccum, 0, 0);
    auto top = c.mix_start();
    top = c.constrain(top, x * zero);
    top = c.constrain(top, x * one - y + zero);
    top = c.constrain(top, x - x);
    auto empty = c.mix_start();
    empty = c.constrain(empty, zero);
    top = c.mix_if(top, x, empty);
    auto shared = c.mix_start();
    shared = c.constrain(shared, y * z - c.output(0));
    shared = c.constrain(shared, c.konst(3) * c.konst(5) - z);
    top = c.mix_if(top, c.tap(kRegisterGroupCode, 0, 0), shared);
    top = c.mix_if(top, c.tap(kRegisterGroupCode, 1, 0), shared);
    top = c.mix_if(top, zero, shared);
    top = c.constrain_ext(top, {a * c.mix(0), zero, zero, zero});
    top = c.constrain_ext(top, {zero, x, zero, y});
    top = c.constrain(top, a + one);
    return top;
  }
};

// Long sums of products (the check program sums them unreduced, with folds on the way) and
// long runs of base and extension terms.
struct WideSumCircuit {
  ProtocolInfo tag() const { return ProtocolInfo("WIDESUM:v1______"); }
  size_t output_count() const { return 1; }
  size_t mix_size() const { return 1; }
  std::array<size_t, 3> group_widths() const { return {1, 1, 8}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    auto d = [&](size_t i) { return c.tap(kRegisterGroupData, i % 8, i / 8); };
    auto sum = d(0) + d(1) - d(2) - c.output(0);
    for (size_t i = 0; i < 9; ++i) sum = sum + d(i) * d(i + 3);
    for (size_t i = 0; i < 5; ++i) sum = sum - d(i + 1) * d(2 * i + 2);
    auto top = c.mix_start();
    top = c.constrain(top, sum);
    for (size_t i = 0; i < 10; ++i) top = c.constrain(top, d(i) - d(i + 1) * d(i + 5));
    for (size_t i = 0; i < 3; ++i) top = c.constrain_ext(top, {d(i), d(i + 1) * c.mix(0), d(i + 2), d(i + 9)});
    auto inner = c.mix_start();
    for (size_t i = 0; i < 7; ++i) inner = c.constrain(inner, d(i) * d(i) - d(i + 2));
    top = c.mix_if(top, d(11), inner);
    return c.constrain(top, d(12) * d(13) - d(4) * d(5));
  }
};

// The compiled check program equals the verifier's step program at every row of random
// cells, on every kernel, including taps that wrap around row 0; and on cells of the
// largest products.
TEST(CheckProgramTest, EqualsTheStepProgramOnRandomRows) {
  for (size_t payload : {0, 5}) {
    FibSystem system(FibCircuit{payload});
    testing::expect_check_program_matches_step_program(system, 4, 10 + payload);
  }
  testing::expect_check_program_matches_step_program(ConstraintSystem<ExtTermCircuit>(ExtTermCircuit{}), 3, 2);
  ConstraintSystem<FoldingCircuit> folding(FoldingCircuit{});
  testing::expect_check_program_matches_step_program(folding, 4, 3);
  ConstraintSystem<WideSumCircuit> wide(WideSumCircuit{});
  testing::expect_check_program_matches_step_program(wide, 4, 4);
  testing::expect_check_program_matches_step_program(wide, 4, 5, true);
  // Folded: three zero terms and the empty and zero-selected blocks; the shared block's two
  // terms are evaluated once, for both selectors.
  EXPECT_EQ(folding.check_program().terms(), 6u);
}

struct CubeOfCubes {
  ProtocolInfo tag() const { return ProtocolInfo("CUBES:v1________"); }
  size_t output_count() const { return 0; }
  size_t mix_size() const { return 0; }
  std::array<size_t, 3> group_widths() const { return {1, 1, 1}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    auto x = c.tap(2, 0, 0);
    auto x3 = x * x * x;
    return c.constrain(c.mix_start(), x3 * x3);
  }
};

struct ReadsMissingOutput {
  ProtocolInfo tag() const { return ProtocolInfo("MISSING:v1______"); }
  size_t output_count() const { return 1; }
  size_t mix_size() const { return 0; }
  std::array<size_t, 3> group_widths() const { return {1, 1, 1}; }
  template <typename C>
  typename C::Mix constraints(C& c) const {
    return c.constrain(c.mix_start(), c.tap(2, 0, 0) - c.output(1));
  }
};

TEST(ConstraintSystemTest, RejectsCircuitsTheProofCannotCarry) {
  EXPECT_DEATH({ ConstraintSystem<CubeOfCubes> s(CubeOfCubes{}); }, "constraint degree 6 is above 5");
  EXPECT_DEATH({ ConstraintSystem<ReadsMissingOutput> s(ReadsMissingOutput{}); }, "beyond the circuit's outputs");
}

TEST(InterpolatePointsTest, ReproducesTheValues) {
  std::mt19937_64 rng(3);
  // Size 1: the value itself. Size 2: (u0 - c1 x0, c1) with c1 = (u1 - u0) / (x1 - x0).
  FpExt x0 = random_ext(rng), x1 = random_ext(rng), u0 = random_ext(rng), u1 = random_ext(rng);
  EXPECT_EQ(interpolate_points(std::vector<FpExt>{x0}, std::vector<FpExt>{u0}), std::vector<FpExt>{u0});
  FpExt c1 = (u1 - u0) * (x1 - x0).inv();
  EXPECT_EQ(interpolate_points(std::vector<FpExt>{x0, x1}, std::vector<FpExt>{u0, u1}),
            (std::vector<FpExt>{u0 - c1 * x0, c1}));
  for (size_t s : {3, 6}) {
    std::vector<FpExt> xs(s), ys(s);
    for (size_t i = 0; i < s; ++i) xs[i] = random_ext(rng), ys[i] = random_ext(rng);
    std::vector<FpExt> c = interpolate_points(xs, ys);
    for (size_t i = 0; i < s; ++i) EXPECT_EQ(poly_eval(std::span<const FpExt>(c), xs[i]), ys[i]);
  }
}

}  // namespace
}  // namespace ornix
