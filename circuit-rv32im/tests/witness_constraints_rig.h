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

// The polynomial at trace rows: every trace row stands for four rows of an extended domain,
// so that the tap `back` rows earlier lands on the trace row `back` earlier.
class RowChecker {
 public:
  RowChecker(const TraceCells& t, const FpExt& poly_mix)
      : t_(t), sys_(circuit::rv32im_v2::rv32im_constraint_system()), pows_(sys_.mix_powers(poly_mix)) {
    for (size_t k = 0; k < 3; ++k) {
      const size_t width = sys_.circuit().group_widths()[k];
      ext_[k].resize(4 * t.rows * width);
      for (size_t col = 0; col < width; ++col)
        for (uint64_t r = 0; r < t.rows; ++r) {
          const Fp v = t.groups[k][col * t.rows + r];
          for (size_t j = 0; j < 4; ++j) ext_[k][col * 4 * t.rows + 4 * r + j] = v;
        }
    }
  }

  FpExt at(uint64_t row) const {
    const Fp* cols[3] = {ext_[0].data(), ext_[1].data(), ext_[2].data()};
    return sys_.eval_row(cols, 4 * t_.rows, 4 * row, t_.global.data(), t_.mix.data(), pows_.data());
  }
  std::vector<uint64_t> nonzero_rows() const {
    std::vector<uint8_t> bad(t_.rows);
    tbb::parallel_for(uint64_t{0}, t_.rows, [&](uint64_t r) { bad[r] = at(r) != FpExt(); });
    std::vector<uint64_t> out;
    for (uint64_t r = 0; r < t_.rows; ++r)
      if (bad[r]) out.push_back(r);
    return out;
  }
  // Cell (group, column, row) += delta in the extended copy.
  void add(size_t group, size_t col, uint64_t row, Fp delta) {
    for (size_t j = 0; j < 4; ++j) ext_[group][col * 4 * t_.rows + 4 * row + j] += delta;
  }

 private:
  const TraceCells& t_;
  const circuit::rv32im_v2::Rv32imConstraintSystem& sys_;
  std::vector<FpExt> pows_;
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
  const std::vector<uint64_t> bad = RowChecker(t, FpExt(Fp(17), Fp(1234567), Fp(89), Fp(1000003))).nonzero_rows();
  for (size_t i = 0; i < bad.size() && i < 4; ++i) {
    std::string terms;
    for (size_t p : TermsAtRow(t, bad[i]).nonzero()) terms += " " + std::to_string(p);
    ADD_FAILURE() << "row " << bad[i] << " of " << bad.size() << " nonzero rows (major "
                  << int(bad[i] < gen->trace.cycles.size() ? gen->trace.cycles[bad[i]].major : -1)
                  << "), terms at" << terms;
  }
}

}  // namespace ornix::rv32im::testing
