// The Keccak constraint polynomial on witness traces: zero at every row of honest traces,
// nonzero near any witness cell that is changed, and the same values from the recorded step
// program as from the prover's evaluators.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/witness.h"
#include "circuit-keccak/tests/keccak_fixture.h"
#include "zkp/prove/constraint_eval.h"
#include "zkp/prove/tests/check_program_agreement.h"

namespace ornix::circuit::keccak {
namespace {

// The constraint value at a row of the trace itself (back b is b rows earlier, cyclically).
class TraceRowContext {
 public:
  using Val = Fp;
  using Mix = RowContext::Mix;
  TraceRowContext(const Fp* data, size_t rows, size_t row, const Fp* globals, const FpExt* powers)
      : data_(data), rows_(rows), row_(row), globals_(globals), powers_(powers) {}
  Fp tap(size_t group, size_t col, size_t back) const {
    if (group != kRegisterGroupData) return Fp();
    return data_[col * rows_ + ((row_ + rows_ - back) % rows_)];
  }
  Fp konst(uint32_t v) const { return Fp(v); }
  Fp output(size_t i) const { return globals_[i]; }
  Fp mix(size_t) const { return Fp(); }
  Mix mix_start() const { return {FpExt(), 0}; }
  Mix constrain(const Mix& m, Fp v) const { return {m.total + powers_[m.power] * v, m.power + 1}; }
  Mix mix_if(const Mix& o, Fp c, const Mix& in) const {
    return {o.total + powers_[o.power] * (in.total * c), o.power + in.power};
  }

 private:
  const Fp* data_;
  size_t rows_, row_;
  const Fp* globals_;
  const FpExt* powers_;
};

// A batch's witness, with the cells that the witness left unset (zero in the trace) marked.
struct Trace {
  std::vector<Fp> data, globals;
  std::vector<bool> written;
  std::vector<FpExt> powers;
  size_t rows;

  Trace(size_t states, uint32_t po2, uint64_t seed) : rows(size_t{1} << po2) {
    const KeccakPreflight p = *keccak_preflight(testing::random_states(states, seed), po2);
    data.assign(cpu::DATA_COLUMNS * rows, Fp::invalid());
    globals.assign(cpu::GLOBAL_COLUMNS, Fp::invalid());
    globals[16] = Fp(uint32_t(rows));
    scatter_preflight(p, data.data(), rows);
    EXPECT_TRUE(run_witgen(WitgenMode::parallel, p, globals.data(), data.data(), rows).ok());
    written.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      written[i] = data[i] != Fp::invalid();
      if (!written[i]) data[i] = Fp();
    }
    powers = keccak_constraint_system().mix_powers(FpExt(Fp(3), Fp(5), Fp(7), Fp(11)));
  }
  FpExt at(size_t row) const {
    TraceRowContext ctx(data.data(), rows, row % rows, globals.data(), powers.data());
    return KeccakCircuit{}.constraints(ctx).total;
  }
  Fp& cell(size_t row, size_t col) { return data[col * rows + row]; }
};

class HonestTraces : public ::testing::TestWithParam<std::pair<size_t, uint32_t>> {};

TEST_P(HonestTraces, ZeroAtEveryRow) {
  const auto [states, po2] = GetParam();
  Trace t(states, po2, 7 + states);
  size_t nonzero = 0;
  for (size_t r = 0; r < t.rows; ++r)
    if (t.at(r) != FpExt()) ++nonzero;
  EXPECT_EQ(nonzero, 0u);
}

INSTANTIATE_TEST_SUITE_P(Batches, HonestTraces,
                         ::testing::Values(std::pair<size_t, uint32_t>{1, 14}, std::pair<size_t, uint32_t>{83, 14}));

// Every cell the witness writes on the rows of one permutation, the first done row after it
// and the last row, changed by one: a row within the next four (cyclically) sees it. Sampled
// along diagonals of columns, every row of each state.
TEST(ChangedCells, SomeRowIsNonzero) {
  Trace t(1, 14, 99);
  std::vector<std::pair<size_t, size_t>> missed;
  std::vector<size_t> rows;
  for (size_t row = 0; row < 199; ++row) rows.push_back(row);
  rows.push_back(t.rows - 1);
  for (size_t row : rows)
    for (size_t col = row % 11; col < cpu::DATA_COLUMNS; col += 11) {
      if (!t.written[col * t.rows + row]) continue;
      const Fp saved = t.cell(row, col);
      t.cell(row, col) = saved + Fp::one();
      bool seen = false;
      for (size_t r = row; r <= row + 4 && !seen; ++r) seen = t.at(r) != FpExt();
      t.cell(row, col) = saved;
      if (!seen) missed.push_back({row, col});
    }
  for (const auto& [row, col] : missed) ADD_FAILURE() << "row " << row << " column " << col;
}

// The step program run at a point equals the point evaluator bit for bit, and at a row of
// the trace (taps as extension values) it equals the row evaluator.
TEST(RecordedProgram, EqualsTheEvaluators) {
  const KeccakConstraintSystem& sys = keccak_constraint_system();
  const TapTable& taps = sys.taps();
  std::mt19937 rng(5);
  auto rnd = [&] { return Fp(static_cast<uint32_t>(rng() % 0x78000001u)); };
  const std::vector<Fp> globals = [&] {
    std::vector<Fp> g(17);
    for (Fp& v : g) v = rnd();
    return g;
  }();
  const std::vector<Fp> mix = {rnd(), rnd(), rnd(), rnd()};
  for (int trial = 0; trial < 3; ++trial) {
    std::vector<FpExt> eval_us(taps.tap_count());
    for (FpExt& v : eval_us) v = FpExt(rnd(), rnd(), rnd(), rnd());
    const FpExt m(rnd(), rnd(), rnd(), rnd());
    const MixAccumulator program = poly_ext_eval(sys.program(), m, eval_us, globals, mix);
    PointContext pc(sys.owned_taps(), eval_us, globals, mix, m);
    EXPECT_EQ(program.total, KeccakCircuit{}.constraints(pc).total);
  }

  // Rows of a trace with a few cells changed, so that the values are not all zero.
  Trace t(1, 14, 3);
  for (size_t k = 0; k < 40; ++k) t.cell(rng() % 400, rng() % cpu::DATA_COLUMNS) += Fp(uint32_t(k + 1));
  const FpExt m(Fp(3), Fp(5), Fp(7), Fp(11));
  for (size_t row : {size_t{0}, size_t{1}, size_t{5}, size_t{100}, size_t{197}, size_t{300}}) {
    std::vector<FpExt> eval_us(taps.tap_count());
    for (size_t i = 0; i < taps.tap_count(); ++i) {
      const TapRecord& r = taps.taps[i];
      eval_us[i] = r.group == kRegisterGroupData ? FpExt(t.data[r.offset * t.rows + (row + t.rows - r.back) % t.rows])
                                                 : FpExt();
    }
    const MixAccumulator program = poly_ext_eval(sys.program(), m, eval_us, t.globals, mix);
    EXPECT_EQ(program.total, t.at(row)) << row;
  }
}

// The compiled check program the prover runs equals the recorded step program at every row
// of random cells, on every kernel the processor has.
TEST(CheckProgram, EqualsTheStepProgramOnRandomRows) {
  ornix::testing::expect_check_program_matches_step_program(keccak_constraint_system(), 4, 17);
  ornix::testing::expect_check_program_matches_step_program(keccak_constraint_system(), 4, 18, true);
}

}  // namespace
}  // namespace ornix::circuit::keccak
