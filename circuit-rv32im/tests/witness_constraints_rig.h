// A guest segment's trace as the constraint polynomial sees it: the witness (data and global
// cells), the accumulation (accum cells) under a random mix, every unset cell zeroed; and the
// polynomial's value at each trace row, from the circuit's constraint system.
#pragma once

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>

#include <random>
#include <vector>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/prove/hal/accum_buffers.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/tests/witness_accum_rig.h"

namespace ornix::rv32im::testing {

// The constraint-mixing challenge of the checks (fixed, so that a failure reproduces).
inline const FpExt kPolyMix(Fp(17), Fp(1234567), Fp(89), Fp(1000003));

// One segment's cells, column-major, with the cells the kernels wrote marked.
struct TraceCells {
  uint64_t rows = 0;
  std::vector<Fp> global, mix;
  std::array<std::vector<Fp>, 3> groups;           // accum, code, data
  std::array<std::vector<bool>, 3> written;        // per cell of each group
};

inline std::vector<Fp> fp_of(const CpuBuffer<Fp>& b) {
  auto r = b.read_slice();
  return std::vector<Fp>(r.begin(), r.end());
}

// The witness (mode 0), zeroing, then the accumulation under `mix`, as the prover runs them.
// Data cells are marked written where the witness stored them, accum cells where they are
// nonzero (the accumulation's zeroing leaves no other mark).
inline TraceCells trace_cells(WitnessGenerator& g, const std::array<Fp, kMixCount>& mix) {
  TraceCells t;
  t.rows = g.rows;
  t.mix.assign(mix.begin(), mix.end());
  ::testing::internal::CaptureStdout();  // the accessors' and externs' diagnostic lines
  Result<WitnessBuffers> w = fill_witness(top_hal(), g, &cpu::step_Top, 0);
  if (w.ok()) {
    t.written[2].resize(g.rows * cpu::DATA_COLUMNS);
    {
      auto data = w->data.read_slice();
      for (size_t i = 0; i < data.size(); ++i) t.written[2][i] = data[i].raw() != cpu::UNSET_CELL;
    }
    t.written[1].assign(g.rows, false);
    top_hal().zeroize_undefined(w->global);
    top_hal().zeroize_undefined(w->code);
    top_hal().zeroize_undefined(w->data);
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(w.ok()) << w.error().to_string();
  if (!w.ok()) return t;
  Result<AccumBuffers> a = accumulate_witness(top_hal(), g, *w, mix, kAccumSteps);
  EXPECT_TRUE(a.ok()) << a.error().to_string();
  if (!a.ok()) return t;
  t.groups[0] = fp_of(a->accum);
  t.written[0].resize(t.groups[0].size());
  for (size_t i = 0; i < t.groups[0].size(); ++i) t.written[0][i] = t.groups[0][i] != Fp();
  t.groups[1] = fp_of(w->code);
  t.groups[2] = fp_of(w->data);
  t.global = fp_of(w->global);
  return t;
}

// The polynomial at the trace rows [first, first + count) (cyclically; count a power of two
// dividing the segment's rows or equal to them): every trace row stands for four rows of an
// extended domain, so that the tap `back` rows earlier lands on the trace row `back` earlier.
// Rows of the window are numbered from 0; a window reads only its own cells.
class RowChecker {
 public:
  RowChecker(const TraceCells& t, const FpExt& poly_mix, uint64_t first = 0, uint64_t count = 0)
      : t_(&t), sys_(&circuit::rv32im_v2::rv32im_constraint_system()), pows_(sys_->mix_powers(poly_mix)),
        rows_(count == 0 ? t.rows : count) {
    for (size_t k = 0; k < 3; ++k) {
      const size_t width = sys_->circuit().group_widths()[k];
      ext_[k].resize(4 * rows_ * width);
      for (size_t col = 0; col < width; ++col)
        for (uint64_t r = 0; r < rows_; ++r) {
          const Fp v = t.groups[k][col * t.rows + (first + r) % t.rows];
          for (size_t j = 0; j < 4; ++j) ext_[k][col * 4 * rows_ + 4 * r + j] = v;
        }
    }
  }

  FpExt at(uint64_t row) const {
    const Fp* cols[3] = {ext_[0].data(), ext_[1].data(), ext_[2].data()};
    return sys_->eval_row(cols, 4 * rows_, 4 * row, t_->global.data(), t_->mix.data(), pows_.data());
  }
  std::vector<uint64_t> nonzero_rows() const {
    std::vector<uint8_t> bad(rows_);
    tbb::parallel_for(uint64_t{0}, rows_, [&](uint64_t r) { bad[r] = at(r) != FpExt(); });
    std::vector<uint64_t> out;
    for (uint64_t r = 0; r < rows_; ++r)
      if (bad[r]) out.push_back(r);
    return out;
  }
  // Cell (group, column, window row) += delta.
  void add(size_t group, size_t col, uint64_t row, Fp delta) {
    for (size_t j = 0; j < 4; ++j) ext_[group][col * 4 * rows_ + 4 * row + j] += delta;
  }

 private:
  const TraceCells* t_;
  const circuit::rv32im_v2::Rv32imConstraintSystem* sys_;
  std::vector<FpExt> pows_;
  uint64_t rows_;
  std::array<std::vector<Fp>, 3> ext_;
};


}  // namespace ornix::rv32im::testing

namespace ornix::rv32im::testing {

// The terms of one row by chain position, each times the selectors of its blocks: where a
// nonzero row fails.
class TermsAtRow {
 public:
  using Val = Fp;
  struct Mix {
    size_t power = 0;
    std::vector<std::pair<size_t, FpExt>> terms;
  };
  TermsAtRow(const TraceCells& t, uint64_t row) : t_(t), row_(row) {}
  Fp tap(size_t g, size_t col, size_t back) const {
    return t_.groups[g][col * t_.rows + ((row_ + t_.rows - back) % t_.rows)];
  }
  Fp konst(uint32_t v) const { return Fp(v); }
  Fp output(size_t i) const { return t_.global[i]; }
  Fp mix(size_t i) const { return t_.mix[i]; }
  Mix mix_start() const { return {}; }
  Mix constrain(Mix m, Fp v) const {
    m.terms.push_back({m.power++, FpExt(v)});
    return m;
  }
  Mix constrain_ext(Mix m, const std::array<Fp, 4>& l) const {
    m.terms.push_back({m.power++, FpExt(l[0], l[1], l[2], l[3])});
    return m;
  }
  Mix mix_if(Mix outer, Fp cond, const Mix& inner) const {
    for (const auto& [p, v] : inner.terms) outer.terms.push_back({outer.power + p, v * cond});
    outer.power += inner.power;
    return outer;
  }
  // The positions of the nonzero terms.
  std::vector<size_t> nonzero() {
    std::vector<size_t> out;
    for (const auto& [p, v] : circuit::rv32im_v2::Rv32imCircuit{}.constraints(*this).terms)
      if (v != FpExt()) out.push_back(p);
    return out;
  }

 private:
  const TraceCells& t_;
  uint64_t row_;
};

}  // namespace ornix::rv32im::testing

namespace ornix::rv32im::testing {

// The first segment of guest case `c` is zero at every row; a failing row names the chain
// positions of its nonzero terms.
inline void expect_honest_segment(const GuestCase& c) {
  const GuestSegments g = segments_of(c);
  SCOPED_TRACE(g.name);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_TRUE(g.run.status.ok()) << g.run.status.error().to_string();
  ASSERT_FALSE(g.run.segments.empty());
  Result<WitnessGenerator> gen = Rv32imProver().preflight_with(g.run.segments.front().segment, test_random_words());
  ASSERT_TRUE(gen.ok()) << gen.error().to_string();
  const TraceCells t = trace_cells(*gen, test_mix(c.po2));
  ASSERT_FALSE(t.global.empty());
  const std::vector<uint64_t> bad = RowChecker(t, kPolyMix).nonzero_rows();
  for (size_t i = 0; i < bad.size() && i < 4; ++i) {
    std::string terms;
    for (size_t p : TermsAtRow(t, bad[i]).nonzero()) terms += " " + std::to_string(p);
    ADD_FAILURE() << "row " << bad[i] << " of " << bad.size() << " nonzero rows (major "
                  << int(bad[i] < gen->trace.cycles.size() ? gen->trace.cycles[bad[i]].major : -1)
                  << "), terms at" << terms;
  }
}

}  // namespace ornix::rv32im::testing

namespace ornix::rv32im::testing {

// A cell of one row: group (0 accum, 2 data) and column.
struct RowCell {
  size_t group;
  uint16_t column;
  auto operator<=>(const RowCell&) const = default;
};

// The cells of trace row `row` that were written (data) or are nonzero (accum) and whose
// change by +7 leaves the polynomial zero at every row that reads them (the row itself and
// the rows its taps reach: up to 68 later).
inline std::set<RowCell> free_cells(const TraceCells& t, const FpExt& poly_mix, uint64_t row) {
  constexpr uint64_t kWindow = 256, kAt = 128;
  static constexpr uint64_t kReaders[] = {0, 1, 2, 3, 4, 7, 15, 16, 68};  // the circuit's backs
  const RowChecker base(t, poly_mix, (row + t.rows - kAt) % t.rows, kWindow);
  std::vector<RowCell> cells;
  for (size_t g : {size_t{0}, size_t{2}}) {
    const size_t width = g == 0 ? cpu::ACCUM_COLUMNS : cpu::DATA_COLUMNS;
    for (uint16_t col = 0; col < width; ++col)
      if (t.written[g][col * t.rows + row]) cells.push_back({g, col});
  }
  std::vector<uint8_t> free(cells.size());
  tbb::parallel_for(size_t{0}, cells.size(), [&](size_t i) {
    RowChecker c = base;
    c.add(cells[i].group, cells[i].column, kAt, Fp(7));
    bool any = false;
    for (uint64_t b : kReaders) any = any || c.at(kAt + b) != FpExt();
    free[i] = !any;
  });
  std::set<RowCell> out;
  for (size_t i = 0; i < cells.size(); ++i)
    if (free[i]) out.insert(cells[i]);
  return out;
}

// The written cells that no term constrains, by the circuit's design.
struct FreeCells {
  int major, minor;
  uint16_t first, last;  // data columns
  const char* why;
};
inline const FreeCells kFreeCells[] = {
    {kSha0, 0, 36, 131,
     "the SHA-256 ecall cycle's state bits (zero): its state register leaves the bits unchecked and the load cycles "
     "after it read the state's scalars only"},
    {kSha0, 4, 100, 131,
     "the state store cycle's message-word bits: the rows after it (the next block's loads and rounds) read the A "
     "and E bits only"},
};
inline bool listed_free(int major, int minor, const RowCell& c) {
  for (const FreeCells& f : kFreeCells)
    if (f.major == major && f.minor == minor && c.group == 2 && c.column >= f.first && c.column <= f.last) return true;
  return false;
}

// Every cell the witness wrote (data) or the accumulation made nonzero (accum), in the first
// row of every (major, minor) the segment has: +7 on it makes the polynomial nonzero at the
// row or at a later row that reads it. The only free cells are those of kFreeCells.
inline void expect_no_free_cells(const GuestCase& c) {
  const GuestSegments g = segments_of(c);
  SCOPED_TRACE(g.name);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_FALSE(g.run.segments.empty());
  Result<WitnessGenerator> gen = Rv32imProver().preflight_with(g.run.segments.front().segment, test_random_words());
  ASSERT_TRUE(gen.ok()) << gen.error().to_string();
  const TraceCells t = trace_cells(*gen, test_mix(c.po2));
  ASSERT_FALSE(t.global.empty());
  std::map<std::pair<int, int>, uint64_t> first;
  for (uint64_t r = 0; r < gen->trace.cycles.size(); ++r)
    first.emplace(std::pair<int, int>{gen->trace.cycles[r].major, gen->trace.cycles[r].minor}, r);
  for (const auto& [mm, r] : first) {
    std::string free;
    for (const RowCell& cell : free_cells(t, kPolyMix, r))
      if (!listed_free(mm.first, mm.second, cell))
        free += std::string(cell.group == 0 ? " accum " : " data ") + std::to_string(cell.column);
    EXPECT_EQ(free, "") << "major " << mm.first << " minor " << mm.second << " row " << r;
  }
}

}  // namespace ornix::rv32im::testing
