// Composite-to-succinct compression of the built-in guest's run: the composite receipt is
// proved once outside the timing; each iteration lifts every segment and joins them in order.
// Reports the lift and join seconds apart (each summed over the run, wall and process CPU)
// beside the total.
// Arguments: input bytes, segment po2 (1 MiB at po2 20 is the 7-segment session).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "bench/process_cpu_time.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix {
namespace {

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The composite receipt of the built-in guest over the pattern bytes (i mod 251).
Result<ProveInfo> prove_pattern(size_t bytes, uint32_t po2) {
  std::vector<uint8_t> input(bytes);
  for (size_t i = 0; i < bytes; ++i) input[i] = static_cast<uint8_t>(i % 251);
  ExecutorEnvBuilder b;
  ORNIX_TRY(b.write(input));
  ORNIX_TRY(b.write(sha256_hash_bytes(input).bytes()));
  b.env().segment_limit_po2 = po2;
  ORNIX_ASSIGN_OR_RETURN(ExecutorEnv env, b.build());
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  return LocalProverBackend(ProverOpts::default_opts()).prove_with_ctx(std::move(env), ctx, builtin_guest_program());
}

void BM_CompositeToSuccinct(benchmark::State& state) {
  Result<ProveInfo> proved = prove_pattern(static_cast<size_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
  if (!proved.ok()) return state.SkipWithError(proved.error().to_string().c_str());
  const auto& composite = std::get<CompositeReceipt>(proved->receipt.inner.kind);
  const RecursionPrograms programs = RecursionPrograms::builtin();
  double lift_s = 0, join_s = 0, lift_cpu = 0, join_cpu = 0;
  for (auto _ : state) {
    std::optional<SuccinctReceipt<ReceiptClaim>> acc;
    for (const SegmentReceipt& segment : composite.segments) {
      auto t = std::chrono::steady_clock::now();
      double c = process_cpu_seconds();
      auto lifted = lift(programs, segment);
      lift_s += since(t);
      lift_cpu += process_cpu_seconds() - c;
      if (!lifted.ok()) return state.SkipWithError(lifted.error().to_string().c_str());
      if (!acc) {
        acc = std::move(*lifted);
        continue;
      }
      t = std::chrono::steady_clock::now();
      c = process_cpu_seconds();
      auto joined = join(programs, *acc, *lifted);
      join_s += since(t);
      join_cpu += process_cpu_seconds() - c;
      if (!joined.ok()) return state.SkipWithError(joined.error().to_string().c_str());
      acc = std::move(*joined);
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["segments"] = static_cast<double>(composite.segments.size());
  state.counters["lift_s"] = lift_s / n;
  state.counters["join_s"] = join_s / n;
  state.counters["lift_cpu_s"] = lift_cpu / n;
  state.counters["join_cpu_s"] = join_cpu / n;
}
BENCHMARK(BM_CompositeToSuccinct)
    ->Args({27, 14})
    ->Args({1 << 20, 20})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace ornix
