#include <benchmark/benchmark.h>

#include <cstdint>

#include "zkp/core/hash/sha256.h"

namespace ornix {
namespace {

// One SHA-256 compression of a 64-byte block, with the kernel the processor supports.
void BM_Sha256Compress(benchmark::State& state) {
  Sha256State s = kSha256Init;
  uint8_t block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    sha256_compress(s, block);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Sha256Compress);

}  // namespace
}  // namespace ornix
