// Proof of a full Keccak batch at po2 17 (668 permutations) through the prove driver on all
// threads: the time of each stage (preflight, data allocation, scatter, witness, zeroize,
// the commitments, the check evaluation and the rest of the final step), permutations per
// second, the peak of the tracked buffers and of the resident set, and the STARK part
// (commitments and final step) against its bound: the interpolation, low-degree extension
// and Merkle hashing of the same matrices (code, data, accum and the check columns),
// measured in the same run (its buffers come from the block cache the proof leaves). With
// `warm` 1 an untimed proof runs first, so that the timed one also takes its buffers from the
// block cache, as every proof after the first of a process does; minor page faults show what
// the first touches of fresh memory cost, and the process CPU seconds of the proof what a
// loaded machine inflates less than wall time.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/process_cpu_time.h"
#include "bench/prove_measure.h"
#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/keccak_prover.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/memory_tracker.h"

namespace ornix::circuit::keccak {
namespace {

void BM_KeccakProve(benchmark::State& state) {
  const uint32_t po2 = static_cast<uint32_t>(state.range(0));
  std::mt19937_64 rng(po2);
  std::vector<KeccakLanes> states(batch_capacity(po2));
  for (KeccakLanes& s : states)
    for (uint64_t& lane : s) lane = rng();

  KeccakProver prover;
  std::vector<ProfileEntry> profile;
  double total = 0;
  int64_t tracked_peak = 0, resident_peak = 0, minor_faults = 0;
  double cpu_s = 0;
  if (state.range(1) != 0) benchmark::DoNotOptimize(prover.prove(states, po2));
  for (auto _ : state) {
    MemoryTracker::global().reset_peak();
    reset_peak_resident();
    ProveProfile::start();
    const int64_t faults = cpu_usage().minor_faults;
    const double cpu = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto seal = prover.prove(states, po2);
    const double t = seconds_since(start);
    minor_faults += cpu_usage().minor_faults - faults;
    cpu_s += process_cpu_seconds() - cpu;
    profile = ProveProfile::stop();
    tracked_peak = MemoryTracker::global().peak();
    resident_peak = peak_resident_bytes();
    if (!seal.ok()) {
      state.SkipWithError(seal.error().message().c_str());
      return;
    }
    state.SetIterationTime(t);
    total += t;
  }
  CpuHal hal(poseidon2_hash_suite());
  double bound = 0;
  for (size_t w : keccak_constraint_system().circuit().group_widths()) bound += commit_bound(hal, w, po2);
  bound += commit_bound(hal, kCheckSize, po2);

  const double prove_s = total / static_cast<double>(state.iterations());
  const double stark_s = profiled(profile, kProfileCommit) + profiled(profile, "finalize");
  for (const char* stage : {"preflight", "alloc(data)", "scatter", "witgen", "zeroize", kProfileCommit, "finalize",
                            kProfileCheck, kProfileEvalCheck, kProfileEvalU, kProfileDeep, kProfileFri,
                            kProfileQueries, kProfileNtt, kProfilePoseidon2})
    state.counters[std::string(stage) + "_s"] = profiled(profile, stage);
  state.counters["permutations"] = static_cast<double>(states.size());
  state.counters["permutations/s"] = static_cast<double>(states.size()) / prove_s;
  state.counters["stark_s"] = stark_s;
  state.counters["bound_s"] = bound;
  state.counters["stark_over_bound"] = bound > 0 ? stark_s / bound : 0;
  state.counters["stark_less_check_over_bound"] = bound > 0 ? (stark_s - profiled(profile, kProfileEvalCheck)) / bound : 0;
  state.counters["tracked_peak_GiB"] = static_cast<double>(tracked_peak) / (1 << 30);
  state.counters["resident_peak_GiB"] = static_cast<double>(resident_peak) / (1 << 30);
  state.counters["process_cpu_s"] = cpu_s / static_cast<double>(state.iterations());
  state.counters["minor_faults"] = static_cast<double>(minor_faults) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeccakProve)
    ->ArgNames({"po2", "warm"})
    ->Args({17, 0})
    ->Args({17, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix::circuit::keccak
