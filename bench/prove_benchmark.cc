// Proof of the test circuit (about 200 data columns) on all threads, with the time of each
// stage, the shares of the row hashing (Poseidon2) and of the transforms (NTT), the peak of
// the tracked buffer memory, and the stage-sum lower bound: the interpolation, low-degree
// extension and Merkle hashing of the same matrices (three register groups and the check
// columns), measured in the same run. The minor page faults and the system share of the CPU
// time during the proof show what first touches of fresh memory cost. With `warm` 1 an untimed
// proof runs first, so that the timed one takes its buffers from the block cache, as every proof
// after the first of a process does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/memory_tracker.h"
#include "zkp/prove/merkle_tree_prover.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/tests/test_circuit.h"
#include "zkp/verify/fri_params.h"

namespace ornix {
namespace {

using testing::FibCircuit;
using testing::FibSystem;
using testing::FibWitness;

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct CpuUsage {
  int64_t minor_faults = 0;
  double user_s = 0, system_s = 0;
};

CpuUsage cpu_usage() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return {r.ru_minflt, secs(r.ru_utime), secs(r.ru_stime)};
}

double profiled(const std::vector<ProfileEntry>& entries, const char* name) {
  for (const ProfileEntry& e : entries)
    if (e.name == name) return e.seconds;
  return 0;
}

// Interpolation, coset shift, extension and Merkle tree of `columns` columns of 2^po2 rows:
// the work no prover of these columns can avoid.
double commit_bound(CpuHal& hal, size_t columns, size_t po2) {
  const size_t n = size_t(1) << po2;
  CpuBuffer<Fp> trace = hal.new_elem_buffer("data", columns * n);
  {
    auto w = trace.write_slice();
    for (size_t i = 0; i < w.size(); ++i) w[i] = Fp(static_cast<uint32_t>(i * 2654435761u % Fp::kP));
  }
  const auto start = std::chrono::steady_clock::now();
  CpuBuffer<Fp> coeffs = hal.new_elem_buffer("coeffs", columns * n);
  hal.copy_elems(coeffs, trace);
  hal.interpolate_rows(coeffs, columns);
  hal.coset_shift_rows(coeffs, columns);
  CpuBuffer<Fp> evaluated = hal.new_elem_buffer("evaluated", columns * kInvRate * n);
  hal.expand_evaluate_rows(evaluated, coeffs, columns);
  MerkleTreeProver tree(hal, evaluated, kInvRate * n, columns);
  benchmark::DoNotOptimize(tree.root());
  return seconds_since(start);
}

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
  int64_t peak = 0;
  CpuUsage used;
  const int64_t witness_bytes = MemoryTracker::global().total();
  if (state.range(2) != 0) benchmark::DoNotOptimize(testing::prove_fib(hal, system, witness, po2));
  for (auto _ : state) {
    ProveProfile::start();
    const CpuUsage before = cpu_usage();
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> seal = testing::prove_fib(hal, system, witness, po2);
    const double t = seconds_since(start);
    const CpuUsage after = cpu_usage();
    used.minor_faults += after.minor_faults - before.minor_faults;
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
