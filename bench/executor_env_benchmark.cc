// Building the executor's input: one large byte vector (one word per byte, as the input
// encoding has it) and many single words, which exercises growth across writes. Items are
// input bytes appended.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {
namespace {

void BM_ExecutorEnvWriteBytes(benchmark::State& state) {
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
  size_t input_bytes = 0;
  for (auto _ : state) {
    ExecutorEnvBuilder b;
    if (!b.write(payload).ok()) state.SkipWithError("write failed");
    input_bytes = b.input().size();
    benchmark::DoNotOptimize(b.input().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input_bytes));
}
BENCHMARK(BM_ExecutorEnvWriteBytes)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_ExecutorEnvWriteWords(benchmark::State& state) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    ExecutorEnvBuilder b;
    for (uint32_t i = 0; i < count; ++i)
      if (!b.write(i).ok()) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(b.input().data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{4} * count);
}
BENCHMARK(BM_ExecutorEnvWriteWords)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix
