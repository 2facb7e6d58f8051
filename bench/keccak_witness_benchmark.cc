// Keccak witness generation of a full po2-17 batch (668 permutations) on all threads: the
// steps of every row over the scattered preflight. Preflight and scatter are measured
// apart, so the witness steps' own cost reads off directly.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "circuit-keccak/kernels/buffers.h"
#include "circuit-keccak/prove/witness.h"

namespace ornix::circuit::keccak {
namespace {

constexpr uint32_t kPo2 = 17;

std::vector<KeccakLanes> full_batch() {
  std::mt19937_64 rng(17);
  std::vector<KeccakLanes> states(batch_capacity(kPo2));
  for (KeccakLanes& s : states)
    for (uint64_t& lane : s) lane = rng();
  return states;
}

void BM_KeccakPreflightPo2_17(benchmark::State& state) {
  const auto states = full_batch();
  for (auto _ : state) benchmark::DoNotOptimize(keccak_preflight(states, kPo2));
  state.counters["permutations/s"] = benchmark::Counter(double(states.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KeccakPreflightPo2_17)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeccakWitgenPo2_17(benchmark::State& state) {
  const auto states = full_batch();
  auto p = keccak_preflight(states, kPo2);
  const size_t rows = size_t{1} << kPo2;
  std::vector<Fp> scattered(rows * cpu::DATA_COLUMNS, Fp::invalid());
  scatter_preflight(*p, scattered.data(), rows);
  std::vector<Fp> data(scattered.size()), global(cpu::GLOBAL_COLUMNS);
  for (auto _ : state) {
    state.PauseTiming();
    data = scattered;
    global.assign(cpu::GLOBAL_COLUMNS, Fp::invalid());
    state.ResumeTiming();
    const Status s = run_witgen(WitgenMode::parallel, *p, global.data(), data.data(), rows);
    if (!s.ok()) state.SkipWithError(s.error().message().c_str());
  }
  state.counters["permutations/s"] = benchmark::Counter(double(states.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KeccakWitgenPo2_17)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix::circuit::keccak
