// The RV32IM accumulation of a 2^20-row segment (all three phases), on all threads and on
// one: rows of the arms whose layout is described, in a mix like the guest's (mostly Misc
// and memory rows), with random counts and fields in every argument entry.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/process_cpu_time.h"
#include "circuit-rv32im/components/accum/arm_accum.h"
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2 {
namespace {

using namespace cpu;

constexpr uint64_t kRows = uint64_t{1} << 20;

struct Segment {
  std::vector<uint32_t> data = std::vector<uint32_t>(kRows * DATA_COLUMNS, 0);
  std::vector<uint32_t> accum = std::vector<uint32_t>(kRows * ACCUM_COLUMNS, UNSET_CELL);
  std::vector<uint32_t> global = std::vector<uint32_t>(GLOBAL_COLUMNS, 0);
  std::vector<uint32_t> mix = std::vector<uint32_t>(MIX_COLUMNS);

  Segment() {
    std::mt19937 rng(20);
    for (uint32_t& m : mix) m = Fp(rng() % Fp::kP).raw();
    // Selector weights per arm (Misc0..BigInt0); arms without a layout get none.
    const uint32_t weight[13] = {30, 15, 10, 3, 2, 15, 10, 2, 0, 0, 0, 0, 1};
    std::vector<uint32_t> pick;
    for (uint32_t k = 0; k < 13; ++k)
      if (components::arm_layout_described(kTopLayout, components::kArmTerms[k]))
        pick.insert(pick.end(), weight[k], k);
    auto set = [&](uint64_t r, uint16_t col, Fp v) { data[col * kRows + r] = v.raw(); };
    for (uint64_t r = 0; r < kRows; ++r) {
      const uint32_t arm = pick[rng() % pick.size()];
      // Cells outside the selectors, the big-integer state and the argument entries are 1, so
      // that every mux of the big-integer extraction's walk of the Top step has a selector.
      for (uint16_t col = 0; col < DATA_COLUMNS; ++col)
        if (col > 28 + 22 || (col > 13 && col < 21)) set(r, col, Fp(1));
      set(r, 1 + arm, Fp(1));
      set(r, 21 + rng() % 8, Fp(1));
      const components::ArmTerms& a = components::kArmTerms[arm];
      for (const components::AccumTerm& t : a.terms)
        for (uint32_t f = 0; f <= components::term_fields(t.kind); ++f) set(r, kTopLayout[a.first + t.entry + f], Fp());
      for (const components::AccumTerm& t : a.terms) {
        set(r, kTopLayout[a.first + t.entry], Fp(rng() % 3) - Fp(1));
        for (uint32_t f = 1; f <= components::term_fields(t.kind); ++f)
          set(r, kTopLayout[a.first + t.entry + f], Fp(rng() % 65536));
      }
    }
  }

  void accumulate(uint64_t chunks) {
    RawBuffer bufs[4] = {{data.data(), kRows, DATA_COLUMNS, true},
                         {accum.data(), kRows, ACCUM_COLUMNS, true},
                         {global.data(), 1, GLOBAL_COLUMNS, true},
                         {mix.data(), 1, MIX_COLUMNS, true}};
    PreflightTrace trace{};
    auto tables = std::make_unique<LookupTables>();
    accum_phase1(bufs, &trace, tables.get(), kRows, &step_TopAccum, &accum_row_reads_previous, chunks);
    bufs[1].checked = false;
    accum_phase2(bufs[1], kRows);
    accum_phase3(bufs[1], kRows, chunks);
  }
};

Segment& segment() {
  static Segment* s = new Segment();
  return *s;
}

// Argument: chunks (0 = one per kernel worker, 1 = one thread).
void BM_AccumulatePo2_20(benchmark::State& state) {
  Segment& s = segment();
  double cpu_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(s.accum.begin(), s.accum.end(), UNSET_CELL);
    const double cpu_before = process_cpu_seconds();
    state.ResumeTiming();
    s.accumulate(static_cast<uint64_t>(state.range(0)));
    state.PauseTiming();
    cpu_seconds += process_cpu_seconds() - cpu_before;
    state.ResumeTiming();
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
  // The processor time of all threads per run (the wall time of the parallel run depends on
  // the machine's other load).
  state.counters["cpu_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AccumulatePo2_20)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The serial running sums of the four total columns alone.
void BM_AccumulateRunningSumsPo2_20(benchmark::State& state) {
  std::vector<uint32_t> accum(kRows * ACCUM_COLUMNS, Fp(3).raw());
  RawBuffer b{accum.data(), kRows, ACCUM_COLUMNS, false};
  for (auto _ : state) accum_phase2(b, kRows);
}
BENCHMARK(BM_AccumulateRunningSumsPo2_20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix::circuit::rv32im_v2
