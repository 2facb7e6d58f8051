// Transforms of one chunk on one thread, and of four chunks per thread on every thread (each
// chunk is transformed by one thread; the spare chunks let the pool balance the load).
// Counters: ns_per_butterfly (wall time per butterfly, all threads together) and the bytes
// moved per second counting one read and one write of every element.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <random>
#include <vector>

#include "zkp/core/ntt/ntt.h"

namespace ornix {
namespace {

std::vector<Fp> random_elems(size_t n) {
  std::mt19937_64 rng(1);
  std::vector<Fp> v(n);
  for (auto& x : v) x = Fp::from_u64(rng());
  return v;
}

int all_threads() { return tbb::info::default_concurrency(); }

template <bool kForward>
void BM_Ntt(benchmark::State& state) {
  const uint32_t log_n = static_cast<uint32_t>(state.range(0));
  const int threads = static_cast<int>(state.range(1)) == 0 ? all_threads() : static_cast<int>(state.range(1));
  const size_t n = size_t{1} << log_n;
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  const int chunks = threads == 1 ? 1 : 4 * threads;
  std::vector<Fp> data = random_elems(n * chunks);
  auto run = [&] {
    tbb::parallel_for(0, chunks, [&](int t) {
      std::span<Fp> chunk(data.data() + t * n, n);
      if constexpr (kForward)
        ntt_evaluate(chunk, n, 0);
      else
        ntt_interpolate(chunk, n);
    });
  };
  run();
  for (auto _ : state) {
    run();
    benchmark::ClobberMemory();
  }
  double butterflies = double(log_n) * double(n / 2) * chunks;
  state.counters["threads"] = threads;
  state.counters["ns_per_butterfly"] = benchmark::Counter(
      butterflies * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8 * int64_t(n) * chunks);
}

// Arguments: log2 of the chunk size, threads (0 = all).
BENCHMARK(BM_Ntt<true>)->Name("BM_NttForward")->ArgsProduct({{20, 22}, {1, 0}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ntt<false>)->Name("BM_NttInverse")->ArgsProduct({{20, 22}, {1, 0}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix
