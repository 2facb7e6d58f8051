// The compute layer's batch low-degree extension (coset shift, then expansion by 4 and
// evaluation) on one thread and on all threads, beside a plain memory copy that measures the
// machine's bandwidth in the same run. Bytes are the minimum traffic of the operation: every
// element read once and every result written once. Also the Merkle layers of a matrix with its
// leaves written out and read back (the former road) against the layer three above them
// hashed directly.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <cstring>
#include <random>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/hal/memory_tracker.h"

namespace ornix {
namespace {

int threads_arg(const benchmark::State& state, int index) {
  int t = static_cast<int>(state.range(index));
  return t == 0 ? tbb::info::default_concurrency() : t;
}

// Copies 1 GiB in per-thread runs; counts one read and one write of every byte.
void BM_MemoryCopy(benchmark::State& state) {
  const int threads = threads_arg(state, 0);
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  const size_t bytes = size_t{1} << 30;
  std::vector<char> src(bytes, 1), dst(bytes, 0);
  const size_t run = size_t{1} << 22;
  for (auto _ : state) {
    tbb::parallel_for(size_t{0}, bytes / run,
                      [&](size_t i) { std::memcpy(dst.data() + i * run, src.data() + i * run, run); });
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * int64_t(bytes));
}
BENCHMARK(BM_MemoryCopy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A buffer of pseudo-random elements, the same for every run.
CpuBuffer<Fp> random_elems(CpuHal& hal, const char* name, size_t count) {
  std::mt19937_64 rng(7);
  std::vector<Fp> init(count);
  for (auto& x : init) x = Fp::from_u64(rng());
  return hal.elem_buffer_from_slice(name, init);
}

// Arguments: log2 rows, columns, threads (0 = all).
void BM_BatchLde(benchmark::State& state) {
  const size_t rows = size_t{1} << state.range(0);
  const size_t cols = static_cast<size_t>(state.range(1));
  const int threads = threads_arg(state, 2);
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  CpuHal hal(poseidon2_hash_suite());
  auto coeffs = random_elems(hal, "coeffs", rows * cols);
  auto evaluated = hal.new_elem_buffer("evaluated", 4 * rows * cols);
  hal.expand_evaluate_rows(evaluated, coeffs, cols);  // touches the output pages once
  for (auto _ : state) {
    hal.coset_shift_rows(coeffs, cols);
    hal.expand_evaluate_rows(evaluated, coeffs, cols);
  }
  state.counters["threads"] = threads;
  state.counters["peak_tracked_MiB"] = double(MemoryTracker::global().peak()) / (1 << 20);
  // Coset shift: read and write the input; extension: read the input, write four times as much.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(rows * cols) * (8 + 4 + 16));
}
BENCHMARK(BM_BatchLde)->ArgsProduct({{16}, {211}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchLde)->ArgsProduct({{20}, {64}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: log2 rows, columns, threads (0 = all), 1 to hash the layer three above the leaves
// directly, 0 to write the leaves out and fold them three times. The layers above are the same.
void BM_MerkleLayers(benchmark::State& state) {
  const size_t rows = size_t{1} << state.range(0);
  const size_t cols = static_cast<size_t>(state.range(1));
  const int threads = threads_arg(state, 2);
  const bool pairs = state.range(3) != 0;
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  CpuHal hal(poseidon2_hash_suite());
  auto matrix = random_elems(hal, "evaluated", rows * cols);
  auto nodes = CpuBuffer<Digest>::zeroed("nodes", 2 * rows);
  for (auto _ : state) {
    if (pairs) {
      hal.hash_row_subtrees(nodes.slice(rows / 8, rows / 8), matrix, 3);
    } else {
      hal.hash_rows(nodes.slice(rows, rows), matrix);
      for (size_t out = rows / 2; out >= rows / 8; out /= 2) hal.hash_fold(nodes, 2 * out, out);
    }
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MerkleLayers)->ArgsProduct({{20}, {1, 16, 211}, {1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix
