#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/poseidon2_kernels.h"

namespace ornix {
namespace {

std::vector<Fp> random_elems(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Fp> v(n);
  for (Fp& x : v) x = Fp::from_raw(rng() % Fp::kP);
  return v;
}

std::vector<Poseidon2State> random_states(size_t n) {
  auto e = random_elems(n * kPoseidon2Width, 1);
  std::vector<Poseidon2State> s(n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < kPoseidon2Width; ++j) s[i][j] = e[i * kPoseidon2Width + j];
  return s;
}

// One state, portable scalar code.
void BM_Poseidon2Permute(benchmark::State& state) {
  Poseidon2State s = random_states(1)[0];
  for (auto _ : state) {
    poseidon2_permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Poseidon2Permute);

// Batches of `range(0)` states (SIMD when available); items are states, so the time per
// permutation is 1 / items_per_second.
void BM_Poseidon2PermuteBatch(benchmark::State& state) {
  const size_t n = state.range(0);
  auto states = random_states(n);
  for (auto _ : state) {
    poseidon2_permute_batch(states.data(), n);
    benchmark::DoNotOptimize(states.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Poseidon2PermuteBatch)->Arg(8)->Arg(1024);

// The same batch through the portable kernel, for comparison with the SIMD one.
void BM_Poseidon2PermuteBatchScalar(benchmark::State& state) {
  const size_t n = state.range(0);
  auto states = random_states(n);
  for (auto _ : state) {
    poseidon2_detail::permute_batch_scalar(reinterpret_cast<uint32_t*>(states.data()), n);
    benchmark::DoNotOptimize(states.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Poseidon2PermuteBatchScalar)->Arg(1024);

// hash_elem_slice of one 256-element row (16 permutations).
void BM_Poseidon2HashRow256(benchmark::State& state) {
  auto row = random_elems(256, 2);
  Poseidon2HashFn h;
  for (auto _ : state) {
    Digest d = h.hash_elem_slice(row);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Poseidon2HashRow256);

// Row hashes of a column-major rows x 256 matrix; items are rows.
void BM_Poseidon2HashRows256(benchmark::State& state) {
  const size_t rows = state.range(0), cols = 256;
  auto m = random_elems(rows * cols, 3);
  std::vector<Digest> out(rows);
  for (auto _ : state) {
    poseidon2_hash_rows(m.data(), rows, rows, cols, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Poseidon2HashRows256)->Arg(1024)->Arg(1 << 16);

// One Merkle level of `range(0)` parents; items are parents.
void BM_Poseidon2HashPairs(benchmark::State& state) {
  const size_t n = state.range(0);
  std::vector<Digest> in(2 * n);
  auto e = random_elems(16 * n, 4);
  for (size_t i = 0; i < 2 * n; ++i)
    for (size_t j = 0; j < 8; ++j) in[i].words[j] = e[8 * i + j].raw();
  std::vector<Digest> out(n);
  for (auto _ : state) {
    poseidon2_hash_pairs(in.data(), n, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Poseidon2HashPairs)->Arg(1024);

}  // namespace
}  // namespace ornix
