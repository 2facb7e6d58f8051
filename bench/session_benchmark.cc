// Execution of the built-in guest into a session (dev mode: segments are not stored), by
// input size, with the guest's user cycles per input byte.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/zkvm_executor.h"

namespace ornix {
namespace {

// The input bytes are written before the digest, so they reach the environment in that order.
ExecutorEnv session_env(const std::vector<uint8_t>& input, const std::array<uint8_t, 32>& digest) {
  ExecutorEnvBuilder b;
  (void)b.write(input);
  (void)b.write(digest);
  return b.build().value();
}

void BM_BuiltinGuestSession(benchmark::State& state) {
  std::vector<uint8_t> input(static_cast<size_t>(state.range(0)));
  // A deterministic pattern, i * 131 + 7 truncated to 8 bits: byte 0 is 7, byte 1 is 138, byte 2
  // is 13 (269 mod 256).
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 131 + 7);
  const std::array<uint8_t, 32> digest = sha256_hash_bytes(input).bytes();
  uint64_t user = 0, total = 0, empty_user = 0;
  {
    // An untimed run over empty input gives the guest's fixed user cycles, subtracted below so the
    // per-byte figure counts only cycles that grow with the input.
    auto x = ZkvmExecutor::create(session_env({}, sha256_hash_bytes({}).bytes()), builtin_guest_program());
    empty_user = x.value()->run_dev().value().user_cycles;
  }
  for (auto _ : state) {
    auto x = ZkvmExecutor::create(session_env(input, digest), builtin_guest_program());
    Result<Session> s = x.value()->run_dev();
    if (!s.ok()) {
      state.SkipWithError(s.error().to_string().c_str());
      return;
    }
    // Every iteration builds a fresh executor; the counters report the last run's cycles.
    user = s->user_cycles;
    total = s->total_cycles;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["user_cycles"] = double(user);
  state.counters["total_cycles"] = double(total);
  // For 1024 bytes this is (user - empty_user) / 1024; the zero-size argument gets no per-byte
  // counter, which avoids dividing by zero.
  if (!input.empty()) state.counters["user_cycles_per_byte"] = double(user - empty_user) / double(input.size());
  // kIsIterationInvariantRate multiplies by the iteration count and divides by elapsed time,
  // giving user cycles per second.
  state.counters["cycles_per_s"] =
      benchmark::Counter(double(user), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuiltinGuestSession)->Arg(0)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix
