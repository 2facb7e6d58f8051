// The cost of proving through the `oxvm` server against proving in this process: the built-in
// guest on a 5-byte input in dev mode, so the figures are the server's start-up, the hello,
// the frames and the I/O callbacks rather than proving work. Each kind reports its time per
// prove, the local prove's time beside it ("local_ms") and "x_local", the ratio of the two.
//   local        the in-process prover
//   ipc          a server child per prove: start, version check, accept, hello, callbacks
//   actor        one command-line run's worth: launch the server, one prove, shut it down
//   actor_warm   one prove on a server that is already running
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zkp/core/hash/sha256.h"
#include "zkvm/host/client/prove/local_prover.h"
#include "zkvm/host/client/prove/rpc_server_prover.h"
#include "zkvm/host/client/prove/server_process_prover.h"
#include "zkvm/host/server/exec/builtin_guest.h"

namespace ornix {
namespace {

enum Kind { kLocal, kIpc, kActor, kActorWarm };

ExecutorEnv hello_env() {
  static const std::vector<uint8_t> input = {'h', 'e', 'l', 'l', 'o'};
  ExecutorEnvBuilder b;
  (void)b.write(input);
  (void)b.write(sha256_hash_bytes(input).bytes());
  return std::move(b.build().value());
}

ProverOpts dev_opts() {
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = true;
  return opts;
}

// One prove of the kind; false with the error reported on `state` when it fails.
bool prove_once(benchmark::State& state, Kind kind, const std::shared_ptr<Prover>& warm) {
  Result<ProveInfo> info = Error("no prove");
  switch (kind) {
    case kLocal: info = InProcessProver("local").prove_with_opts(hello_env(), builtin_guest_program(), dev_opts()); break;
    case kIpc:
      info = ServerProcessProver("ipc", ORNIX_OXVM_PATH).prove_with_opts(hello_env(), builtin_guest_program(), dev_opts());
      break;
    case kActor: {
      auto actor = RpcServerProver::launch(ORNIX_OXVM_PATH);
      if (!actor) {
        state.SkipWithError(actor.error().to_string().c_str());
        return false;
      }
      info = (*actor)->prove_with_opts(hello_env(), builtin_guest_program(), dev_opts());
      break;
    }
    case kActorWarm: info = warm->prove_with_opts(hello_env(), builtin_guest_program(), dev_opts()); break;
  }
  if (!info) state.SkipWithError(info.error().to_string().c_str());
  return info.ok();
}

// Seconds of one prove of the kind; negative when it fails.
double timed_prove(benchmark::State& state, Kind kind, const std::shared_ptr<Prover>& warm) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!prove_once(state, kind, warm)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every iteration proves once locally and once through the kind, so the ratio compares runs
// made under the same load; the iteration time is the kind's alone.
void BM_ProveThroughKind(benchmark::State& state, Kind kind) {
  ::setenv("ORNIX_DEV_MODE", "1", 1);  // the server child reads it too
  std::shared_ptr<Prover> warm;
  if (kind == kActorWarm) {
    auto actor = RpcServerProver::launch(ORNIX_OXVM_PATH);
    if (!actor) {
      state.SkipWithError(actor.error().to_string().c_str());
      return;
    }
    warm = *actor;
  }
  double local_s = 0, kind_s = 0;
  for (auto _ : state) {
    const double local = timed_prove(state, kLocal, warm);
    const double through = timed_prove(state, kind, warm);
    if (local < 0 || through < 0) return;
    local_s += local;
    kind_s += through;
    state.SetIterationTime(through);
  }
  state.counters["local_ms"] = local_s * 1e3 / double(state.iterations());
  state.counters["x_local"] = kind_s / local_s;
}
BENCHMARK_CAPTURE(BM_ProveThroughKind, local, kLocal)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProveThroughKind, ipc, kIpc)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProveThroughKind, actor, kActor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_ProveThroughKind, actor_warm, kActorWarm)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace ornix
