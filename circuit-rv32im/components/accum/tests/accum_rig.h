// Small synthetic segments for the accumulation: zeroed data rows (as the prover leaves them
// after witness generation) on which a case writes selectors and argument entries through
// the arms' term lists, random mix values, and the accumulation run over them with a chosen
// number of chunks; accum_check.h evaluates every row's accumulation checks on the finished
// buffers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "circuit-rv32im/components/accum/tests/accum_check.h"
#include "circuit-rv32im/components/accum/top_accum.h"
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"
#include "core/fp_ext.h"

namespace ornix::circuit::rv32im_v2::components::testing {

using cpu::ACCUM_COLUMNS;
using cpu::DATA_COLUMNS;
using cpu::kTopLayout;
using cpu::RawBuffer;
using cpu::UNSET_CELL;

enum Arm : uint32_t { Misc0, Misc1, Misc2, Mul0, Div0, Mem0, Mem1, Control0, ECall0, Poseidon0, Poseidon1, Sha0, BigInt0 };

inline constexpr uint16_t kFirstMinorColumn = 21;
inline constexpr uint16_t kBigIntStateColumn = 29;  // op at +3, coefficient +4, digits +5..+20

class Segment {
 public:
  explicit Segment(uint64_t rows, uint32_t seed = 7)
      : rows_(rows), data_(rows * DATA_COLUMNS, 0), accum_(rows * ACCUM_COLUMNS, UNSET_CELL), global_(90, 0),
        mix_(36) {
    std::mt19937 rng(seed);
    for (uint32_t& m : mix_) m = Fp(rng() % Fp::kP).raw();
    for (uint64_t r = 0; r < rows; ++r) set_arm(r, Misc0);
  }

  uint64_t rows() const { return rows_; }
  Fp data(uint64_t row, uint16_t col) const { return Fp::from_raw(data_[col * rows_ + row]); }
  void set_data(uint64_t row, uint16_t col, Fp v) { data_[col * rows_ + row] = v.raw(); }
  uint32_t& accum_raw(uint64_t row, uint16_t col) { return accum_[col * rows_ + row]; }
  FpExt accum_ext(uint64_t row, uint16_t col) const {
    FpExt e;
    for (uint16_t i = 0; i < 4; ++i) e[i] = Fp::from_raw(accum_[(col + i) * rows_ + row]);
    return e;
  }
  FpExt mix(uint32_t k) const {
    return FpExt(Fp::from_raw(mix_[4 * k]), Fp::from_raw(mix_[4 * k + 1]), Fp::from_raw(mix_[4 * k + 2]),
                 Fp::from_raw(mix_[4 * k + 3]));
  }
  void set_mix(uint32_t k, const FpExt& v) {
    for (uint32_t i = 0; i < 4; ++i) mix_[4 * k + i] = v[i].raw();
  }
  const std::vector<uint32_t>& accum_cells() const { return accum_; }
  std::vector<uint32_t>& accum_cells() { return accum_; }

  // The row's major arm and minor selector (every other selector 0). The big-integer state
  // and the arm's argument entries start at 0, the other cells at 1: the extraction walks the
  // Top step over the row, and a mux whose selectors were all 0 would stop it.
  void set_arm(uint64_t row, uint32_t arm, uint32_t minor = 0) {
    for (uint16_t col = 0; col < DATA_COLUMNS; ++col) set_data(row, col, Fp(1));
    const ArmTerms& a = kArmTerms[arm];
    for (const AccumTerm& t : a.terms)
      for (uint32_t f = 0; f <= term_fields(t.kind); ++f) set_data(row, kTopLayout[a.first + t.entry + f], Fp());
    for (uint16_t i = 0; i < 22; ++i) set_data(row, kBigIntStateColumn + i, Fp());
    for (uint16_t k = 0; k < 13; ++k) set_data(row, 1 + k, Fp(k == arm ? 1u : 0u));
    for (uint16_t m = 0; m < 8; ++m) set_data(row, kFirstMinorColumn + m, Fp(m == minor ? 1u : 0u));
  }
  // The data column of field f (0 the count) of term `term` of `arm`.
  static uint16_t term_column(uint32_t arm, size_t term, uint32_t f) { return testing::term_column(arm, term, f); }
  void set_term(uint64_t row, uint32_t arm, size_t term, Fp count, std::initializer_list<Fp> fields) {
    set_data(row, term_column(arm, term, 0), count);
    uint32_t f = 1;
    for (Fp v : fields) set_data(row, term_column(arm, term, f++), v);
  }
  // A BigInt0 row's op, coefficient and digits (the state after the cycle).
  void set_bigint(uint64_t row, uint32_t op, uint32_t coeff, const std::array<uint8_t, 16>& digits) {
    set_arm(row, BigInt0, 1);
    set_data(row, kBigIntStateColumn + 3, Fp(op));
    set_data(row, kBigIntStateColumn + 4, Fp(coeff));
    for (uint16_t i = 0; i < 16; ++i) set_data(row, kBigIntStateColumn + 5 + i, Fp(digits[i]));
  }

  // Runs the three phases with `chunks` chunks (0: one per pool worker); "" or the error text.
  std::string accumulate(uint64_t chunks = cpu::kChunkPerWorker) {
    Run run(*this);
    try {
      cpu::accum_phase1(run.bufs, &run.trace, run.tables.get(), rows_, &cpu::step_TopAccum, &cpu::accum_row_reads_previous, chunks);
      run.bufs[1].checked = false;
      cpu::accum_phase2(run.bufs[1], rows_);
      cpu::accum_phase3(run.bufs[1], rows_, chunks);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // Phase 1's step of one row alone; "" or the error text.
  std::string accumulate_row(uint64_t row) {
    Run run(*this);
    try {
      cpu::accum_row(run.bufs, &run.trace, run.tables.get(), row, &cpu::step_TopAccum);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  AccumCells cells() const { return {data_, accum_, mix_, rows_}; }
  FpExt closing_total() const { return cells().closing_total(); }
  // The rows whose accumulation checks do not all vanish on the finished buffers.
  std::vector<uint64_t> failing_rows() const { return failing_accum_rows(cells()); }

  // The big-integer extraction of one row: in witness mode over the strict buffers ("" or the
  // error text), and in constraint mode over the row's cells.
  std::string extract(uint64_t row, BigIntTopStateStruct<Fp>& out) {
    Run run(*this);
    cpu::ExecContext ctx{&run.trace, run.tables.get(), row};
    cpu::MutableBufObj data(&run.bufs[0]);
    cpu::GlobalBufObj global(&run.bufs[2]);
    WitnessAccumMode x(ctx, nullptr, &data, nullptr, &global);
    try {
      out = exec_TopExtract(x, kTopLayout);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  BigIntTopStateStruct<Fp> extract_terms(uint64_t row) const;

 private:
  // What one run of the kernels is lent: the four strict buffers, an empty trace, counters.
  struct Run {
    explicit Run(Segment& s)
        : bufs{{s.data_.data(), s.rows_, DATA_COLUMNS, true},
               {s.accum_.data(), s.rows_, ACCUM_COLUMNS, true},
               {s.global_.data(), 1, 90, true},
               {s.mix_.data(), 1, 36, true}},
          tables(std::make_unique<cpu::LookupTables>()) {}
    RawBuffer bufs[4];
    cpu::PreflightTrace trace{};
    std::unique_ptr<cpu::LookupTables> tables;
  };

  uint64_t rows_;
  std::vector<uint32_t> data_, accum_, global_, mix_;
};

// One big-integer run: 200 * 2 = 400 in base 256 (digits 0x90, 0x01), proved with the carry
// polynomial 1 in its last row: reset, take the factor 200, add factor * 2 (coefficient 5,
// weight 1), subtract 400 (coefficient 3, weight -1), check with the carry.
struct BigIntRow {
  uint32_t op;
  uint32_t coeff;
  std::array<uint8_t, 16> digits;
};
inline const std::array<BigIntRow, 5> kBigIntProductRun = {{
    {0, 4, {}}, {2, 4, {200}}, {3, 5, {2}}, {3, 3, {0x90, 1}}, {6, 4, {1}}}};

inline void add_bigint_product_run(Segment& s, uint64_t first) {
  for (size_t i = 0; i < kBigIntProductRun.size(); ++i)
    s.set_bigint(first + i, kBigIntProductRun[i].op, kBigIntProductRun[i].coeff, kBigIntProductRun[i].digits);
}

inline BigIntTopStateStruct<Fp> Segment::extract_terms(uint64_t row) const {
  const AccumCells c = cells();
  RowEvalContext e(c, row, FpExt::one());
  ConstraintAccumMode<RowEvalContext> x(e);
  return exec_TopExtract(x, kTopLayout);
}

}  // namespace ornix::circuit::rv32im_v2::components::testing
