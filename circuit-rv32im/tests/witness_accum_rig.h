// Runs the witness and then the accumulation over real guest segments, as the prover does
// (preflight, the Top step in mode 0, zeroing, the host's big-integer state, the three
// accumulation phases), and checks the finished buffers: every argument closes over the
// segment and every row's accumulation checks hold.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "circuit-rv32im/components/accum/tests/accum_check.h"
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/prove/hal/accum_buffers.h"
#include "circuit-rv32im/tests/witness_top_rig.h"

namespace ornix::rv32im::testing {

using circuit::rv32im_v2::components::testing::AccumCells;

inline constexpr AccumSteps kAccumSteps = {&cpu::step_TopAccum, &cpu::accum_row_reads_previous};

// Fixed challenges, so that a failure reproduces.
inline std::array<Fp, kMixCount> test_mix(uint32_t seed = 36) {
  std::mt19937 rng(seed);
  std::array<Fp, kMixCount> m;
  for (Fp& v : m) v = Fp(rng() % Fp::kP);
  return m;
}

// One segment's witness and accumulation, with their cells as words.
struct AccumulatedSegment {
  WitnessGenerator generator;
  std::vector<uint32_t> data, accum, mix;
  std::string witness_error;  // non-empty: the witness failed and nothing was accumulated
  Status accum_status;

  AccumCells cells() const { return {data, accum, mix, generator.rows}; }
};

// The witness of `segment`, then `before` (a change of the generator's records or of the
// finished data cells, for the tampering cases), then the accumulation.
template <class Change>
AccumulatedSegment accumulate_segment(const PreflightSegment& segment, Change&& before,
                                      const std::array<Fp, kMixCount>& mix = test_mix()) {
  AccumulatedSegment out;
  Result<WitnessGenerator> g = Rv32imProver().preflight_with(segment, test_random_words());
  EXPECT_TRUE(g.ok()) << g.error().to_string();
  if (!g.ok()) return out;
  out.generator = std::move(g).value();
  ::testing::internal::CaptureStdout();  // the accessors' and externs' diagnostic lines
  Result<WitnessBuffers> w = generate_witness(top_hal(), out.generator, &cpu::step_Top);
  if (!w.ok()) {
    ::testing::internal::GetCapturedStdout();
    out.witness_error = w.error().message();
    return out;
  }
  before(out.generator, *w);
  Result<AccumBuffers> a = accumulate_witness(top_hal(), out.generator, *w, mix, kAccumSteps);
  ::testing::internal::GetCapturedStdout();
  out.data = words_of(w->data);
  out.mix = std::vector<uint32_t>(kMixCount);
  for (size_t i = 0; i < kMixCount; ++i) out.mix[i] = mix[i].raw();
  if (!a.ok()) {
    out.accum_status = std::move(a).error();
    return out;
  }
  out.accum = words_of(a->accum);
  return out;
}

inline AccumulatedSegment accumulate_segment(const PreflightSegment& segment) {
  return accumulate_segment(segment, [](WitnessGenerator&, const WitnessBuffers&) {});
}

// Every segment of the guest (or the sampled ones): the witness completes (a segment with a
// trap cannot, and says so), the accumulation completes, the sums close, every row holds.
// Returns the number of segments accumulated.
inline size_t check_guest_accum(const GuestCase& c) {
  const GuestSegments g = segments_of(c);
  SCOPED_TRACE(g.name);
  EXPECT_TRUE(g.missing.empty()) << g.missing;
  EXPECT_TRUE(g.run.status.ok()) << g.run.status.error().to_string();
  EXPECT_FALSE(g.run.segments.empty());
  size_t accumulated = 0;
  for (size_t k = 0; k < g.run.segments.size(); ++k) {
    if (c.sample != 0 && k >= c.sample && k + 1 != g.run.segments.size()) continue;
    SCOPED_TRACE("segment " + std::to_string(k));
    const AccumulatedSegment s = accumulate_segment(g.run.segments[k].segment);
    if (!s.witness_error.empty()) {
      EXPECT_EQ(s.witness_error, kAfterTrap);
      continue;
    }
    EXPECT_TRUE(s.accum_status.ok()) << s.accum_status.error().to_string();
    if (!s.accum_status.ok()) continue;
    ++accumulated;
    const AccumCells cells = s.cells();
    EXPECT_EQ(cells.closing_total(), FpExt());
    EXPECT_EQ(circuit::rv32im_v2::components::testing::failing_accum_rows(cells), std::vector<uint64_t>{});
  }
  return accumulated;
}

}  // namespace ornix::rv32im::testing
