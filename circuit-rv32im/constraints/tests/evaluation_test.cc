// The prover's evaluations of the RV32IM polynomial against the verifier's: the compiled check
// program (every kernel the processor has) and the row evaluation equal the recorded step
// program (poly_ext_eval) bit for bit on random cells.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "zkp/prove/tests/check_program_agreement.h"

namespace ornix::circuit::rv32im_v2 {
namespace {

TEST(Rv32imEvaluationTest, CheckProgramEqualsTheStepProgramOnRandomRows) {
  ornix::testing::expect_check_program_matches_step_program(rv32im_constraint_system(), 5, 29);
}

TEST(Rv32imEvaluationTest, RowEvaluationEqualsTheStepProgram) {
  const auto& sys = rv32im_constraint_system();
  std::mt19937_64 rng(31);
  auto fp = [&] { return Fp(static_cast<uint32_t>(rng() % Fp::kP)); };
  const size_t domain = 512;
  const auto widths = sys.circuit().group_widths();
  std::array<std::vector<Fp>, 3> cells;
  for (size_t g = 0; g < 3; ++g) {
    cells[g].resize(widths[g] * domain);
    for (Fp& c : cells[g]) c = fp();
  }
  std::vector<Fp> outputs(sys.circuit().output_count()), mix(sys.circuit().mix_size());
  for (Fp& o : outputs) o = fp();
  for (Fp& m : mix) m = fp();
  const FpExt poly_mix(fp(), fp(), fp(), fp());
  const std::vector<FpExt> pows = sys.mix_powers(poly_mix);
  const Fp* cols[3] = {cells[0].data(), cells[1].data(), cells[2].data()};
  const TapTable& taps = sys.taps();
  std::vector<FpExt> eval_us(taps.tap_count());
  for (size_t row : {0, 1, 3, 4, 271, 511}) {
    for (size_t t = 0; t < taps.tap_count(); ++t) {
      const TapRecord& r = taps.taps[t];
      eval_us[t] = FpExt(cells[r.group][r.offset * domain + (row + domain - 4 * r.back) % domain]);
    }
    EXPECT_EQ(sys.eval_row(cols, domain, row, outputs.data(), mix.data(), pows.data()),
              poly_ext_eval(sys.program(), poly_mix, eval_us, outputs, mix).total)
        << "row " << row;
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2
