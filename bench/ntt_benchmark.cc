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
#include "zkp/core/ntt/ntt_kernels.h"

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

// One chunk on one thread in kernel flavour `range(1)` (0 AVX-512, 1 AVX2, 2 portable), forward
// with `range(2)` levels skipped (2 is the extension of the prover's low-degree extension), or
// inverse when `range(2)` is -1. The label names the flavour; one this processor cannot run is
// skipped.
void BM_NttFlavour(benchmark::State& state) {
  const uint32_t log_n = static_cast<uint32_t>(state.range(0));
  const ntt_detail::NttKernels* k = ntt_detail::ntt_kernel_flavours()[state.range(1)];
  if (k == nullptr) {
    state.SkipWithError("flavour not supported by this processor");
    return;
  }
  state.SetLabel(k->name);
  const bool inverse = state.range(2) < 0;
  const uint32_t e = inverse ? 0 : static_cast<uint32_t>(state.range(2));
  const size_t n = size_t{1} << log_n;
  std::vector<Fp> data = random_elems(n);
  const auto fwd_tw = ntt_detail::forward_twiddles_for(log_n);
  const auto inv_tw = ntt_detail::inverse_twiddles_for(log_n);
  uint32_t* io = ntt_detail::words(data.data());
  for (auto _ : state) {
    if (inverse)
      k->inverse(io, log_n, 1, inv_tw);
    else
      k->forward(io, nullptr, log_n, e, fwd_tw);
    benchmark::ClobberMemory();
  }
  double butterflies = double(log_n - e) * double(n / 2);
  state.counters["ns_per_butterfly"] = benchmark::Counter(
      butterflies * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Arguments: log2 of the chunk size, flavour, skipped levels (-1: inverse).
BENCHMARK(BM_NttFlavour)->ArgsProduct({{16, 20}, {0, 1, 2}, {0, 2, -1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ornix
