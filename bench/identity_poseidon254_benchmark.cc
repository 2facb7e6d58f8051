// The identity program's proof under "poseidon_254" (the first step of the Groth16 road) over
// the succinct receipt of the built-in guest at segment po2 14: wall seconds per proof and the
// CPU seconds of all threads beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/process_cpu_time.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix {
namespace {

// The receipt the identity program re-proves, made once.
const Result<Receipt>& succinct_guest_receipt() {
  static const Result<Receipt> r = []() -> Result<Receipt> {
    const std::vector<uint8_t> input = {'i', 'd', 'e', 'n', 't', 'i', 't', 'y'};
    ExecutorEnvBuilder b;
    ORNIX_TRY(b.write(input));
    ORNIX_TRY(b.write(sha256_hash_bytes(input).bytes()));
    b.env().segment_limit_po2 = 14;
    ORNIX_ASSIGN_OR_RETURN(ExecutorEnv env, b.build());
    LocalProverBackend backend(ProverOpts::succinct());
    VerifierContext ctx = VerifierContext::default_context();
    ctx.dev_mode = false;
    ORNIX_ASSIGN_OR_RETURN(ProveInfo info, backend.prove_with_ctx(std::move(env), ctx, builtin_guest_program()));
    return std::move(info.receipt);
  }();
  return r;
}

void BM_IdentityPoseidon254Prove(benchmark::State& state) {
  const Result<Receipt>& receipt = succinct_guest_receipt();
  if (!receipt.ok()) {
    state.SkipWithError(receipt.error().to_string().c_str());
    return;
  }
  const auto* boxed = std::get_if<Boxed<SuccinctReceipt<ReceiptClaim>>>(&receipt->inner.kind);
  if (boxed == nullptr) {
    state.SkipWithError("the guest's receipt is not succinct");
    return;
  }
  const SuccinctReceipt<ReceiptClaim>& succinct = **boxed;
  const RecursionPrograms programs = RecursionPrograms::builtin();
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = process_cpu_seconds();
    auto out = prove_identity_poseidon_254(programs, succinct);
    cpu += process_cpu_seconds() - c0;
    if (!out.ok()) {
      state.SkipWithError(out.error().to_string().c_str());
      return;
    }
  }
  state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_IdentityPoseidon254Prove)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ornix
