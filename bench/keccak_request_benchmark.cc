// One Keccak request of a session proved as the local backend proves it: the full batch of
// its po2 proved and its seal checked, then lifted by the Keccak recursion program of that po2
// into a succinct receipt of the request's claim. Reports permutations per second of the whole
// road and the two stages apart: the batch proof (the Keccak prover's own range) and the lift
// (the rest: the seal check, the program's decoding, measured apart as well, and the recursion
// proof). An untimed request runs first, so that the timed one takes its buffers from the block
// cache, as every request after a session's first segment does.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/process_cpu_time.h"
#include "bench/prove_measure.h"
#include "circuit-keccak/lift/programs/keccak_lift_programs.h"
#include "circuit-keccak/prove/preflight.h"
#include "zkvm/host/server/prove/keccak/prove_keccak.h"
#include "zkvm/host/server/prove/keccak/xz_stream.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkp/hal/memory_tracker.h"

namespace ornix {
namespace {

ProveKeccakRequest full_request(uint32_t po2) {
  std::mt19937_64 rng(po2);
  ProveKeccakRequest r{Digest::zero(), po2, *kBuiltinKeccakControlRoot,
                       std::vector<KeccakState>(circuit::keccak::batch_capacity(po2))};
  for (KeccakState& s : r.inputs)
    for (uint64_t& lane : s) lane = rng();
  r.claim_digest = keccak_claim_digest(r);
  return r;
}

void BM_KeccakRequestWithLift(benchmark::State& state) {
  const uint32_t po2 = static_cast<uint32_t>(state.range(0));
  const ProveKeccakRequest request = full_request(po2);
  if (auto warm = prove_keccak(request); !warm.ok()) return state.SkipWithError(warm.error().to_string().c_str());

  double total = 0, batch = 0, cpu_s = 0;
  int64_t tracked_peak = 0;
  for (auto _ : state) {
    MemoryTracker::global().reset_peak();
    ProveProfile::start();
    const double cpu = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    auto receipt = prove_keccak(request);
    const double t = seconds_since(start);
    cpu_s += process_cpu_seconds() - cpu;
    const std::vector<ProfileEntry> profile = ProveProfile::stop();
    tracked_peak = std::max(tracked_peak, MemoryTracker::global().peak());
    if (!receipt.ok()) return state.SkipWithError(receipt.error().to_string().c_str());
    const Digest* claim = receipt->claim.pruned_if();
    if (claim == nullptr || *claim != request.claim_digest) return state.SkipWithError("lift claim is not the request's");
    state.SetIterationTime(t);
    total += t;
    batch += profiled(profile, "prove");
  }
  const auto& entry = circuit::keccak::kKeccakLiftPrograms[po2 - circuit::keccak::kKeccakLiftPrograms[0].po2];
  const auto decode_start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(decode_xz_words(circuit::keccak::keccak_lift_stream(po2), entry.words));
  const double decode_s = seconds_since(decode_start);

  const double n = static_cast<double>(state.iterations());
  const double permutations = static_cast<double>(request.inputs.size());
  state.counters["permutations"] = permutations;
  state.counters["permutations/s"] = permutations * n / total;
  state.counters["batch_proof_s"] = batch / n;
  state.counters["lift_s"] = (total - batch) / n;
  state.counters["program_decode_s"] = decode_s;
  state.counters["lift_share"] = (total - batch) / total;
  state.counters["batch_permutations/s"] = permutations * n / batch;
  state.counters["process_cpu_s"] = cpu_s / n;
  state.counters["tracked_peak_GiB"] = static_cast<double>(tracked_peak) / (1 << 30);
}
BENCHMARK(BM_KeccakRequestWithLift)
    ->ArgName("po2")
    ->Arg(14)
    ->Arg(17)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace ornix
