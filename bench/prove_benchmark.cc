// Proof of the test circuit (about 200 data columns) on all threads, with the time of each
// stage, the shares of the row hashing (Poseidon2) and of the transforms (NTT), the peak of
// the tracked buffer memory, and the stage-sum lower bound: the interpolation, low-degree
// extension and Merkle hashing of the same matrices (three register groups and the check
// columns), measured in the same run. The minor page faults and the system share of the CPU
// time during the proof show what first touches of fresh memory cost, beside the bytes the
// proof had to map fresh. With `warm` 1 an untimed proof runs first, so that the timed one
// takes its buffers from the block cache, as every proof after the first of a process does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/prove_measure.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/memory_tracker.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

using testing::FibCircuit;
using testing::FibSystem;
using testing::FibWitness;

void BM_ProveTestCircuit(benchmark::State& state) {
  const size_t po2 = static_cast<size_t>(state.range(0));
  const size_t payload = static_cast<size_t>(state.range(1));
  CpuHal hal(poseidon2_hash_suite());
  FibSystem system(FibCircuit{payload});
  FibWitness witness(hal, system.circuit(), po2, Fp(1), Fp(1));
  const auto widths = system.circuit().group_widths();
  const size_t columns = widths[0] + widths[1] + widths[2];

  std::vector<ProfileEntry> profile;
  double total = 0, bound = 0;
  size_t seal_words = 0;
  int64_t peak = 0, fresh = 0;
  CpuUsage used;
  const int64_t witness_bytes = MemoryTracker::global().total();
  if (state.range(2) != 0) benchmark::DoNotOptimize(testing::prove_fib(hal, system, witness, po2));
  for (auto _ : state) {
    ProveProfile::start();
    const CpuUsage before = cpu_usage();
    const int64_t mapped_before = MemoryTracker::global().mapped();
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> seal = testing::prove_fib(hal, system, witness, po2);
    const double t = seconds_since(start);
    const CpuUsage after = cpu_usage();
    used.minor_faults += after.minor_faults - before.minor_faults;
    fresh += MemoryTracker::global().mapped() - mapped_before;
    used.user_s += after.user_s - before.user_s;
    used.system_s += after.system_s - before.system_s;
    profile = ProveProfile::stop();
    peak = MemoryTracker::global().peak();  // before the bound's buffers
    state.SetIterationTime(t);
    total += t;
    seal_words = seal.size();
    // Each committed matrix of the proof in its own shape: the three register groups and the
    // 16 check columns.
    for (size_t w : widths) bound += commit_bound(hal, w, po2);
    bound += commit_bound(hal, kCheckSize, po2);
  }
  const double iters = static_cast<double>(state.iterations());
  const double prove_s = total / iters;
  const double ntt = profiled(profile, kProfileNtt), hash = profiled(profile, kProfilePoseidon2);
  const double last = profiled(profile, "finalize") + profiled(profile, kProfileCommit);
  state.counters["columns"] = static_cast<double>(columns);
  state.counters["commit_s"] = profiled(profile, kProfileCommit);
  state.counters["check_s"] = profiled(profile, kProfileCheck);
  state.counters["eval_check_s"] = profiled(profile, kProfileEvalCheck);
  state.counters["eval_u_s"] = profiled(profile, kProfileEvalU);
  state.counters["fri_s"] = profiled(profile, kProfileFri);
  state.counters["deep_s"] = profiled(profile, kProfileDeep);
  state.counters["ntt_share"] = last > 0 ? ntt / last : 0;
  state.counters["poseidon2_share"] = last > 0 ? hash / last : 0;
  state.counters["bound_s"] = bound / iters;
  state.counters["prove_over_bound"] = bound > 0 ? prove_s / (bound / iters) : 0;
  state.counters["peak_GiB"] = static_cast<double>(peak) / (1 << 30);
  state.counters["witness_GiB"] = static_cast<double>(witness_bytes) / (1 << 30);
  state.counters["seal_words"] = static_cast<double>(seal_words);
  state.counters["minor_faults"] = static_cast<double>(used.minor_faults) / iters;
  state.counters["fresh_GiB"] = static_cast<double>(fresh) / (1 << 30) / iters;
  state.counters["cached_GiB"] = static_cast<double>(MemoryTracker::global().cached()) / (1 << 30);
  const double cpu_s = used.user_s + used.system_s;
  state.counters["system_share"] = cpu_s > 0 ? used.system_s / cpu_s : 0;
}
BENCHMARK(BM_ProveTestCircuit)
    ->ArgNames({"po2", "payload", "warm"})
    ->Args({16, 195, 0})
    ->Args({20, 195, 0})
    ->Args({20, 195, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix
