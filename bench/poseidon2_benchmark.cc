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

// The kernel flavour numbered `index` (fastest first, the portable one last), or null with the
// benchmark skipped when this processor cannot run it. The label names the flavour.
const poseidon2_detail::BatchKernels* flavour(benchmark::State& state, int64_t index) {
  const auto& k = poseidon2_detail::batch_kernel_flavours()[index];
  if (!k.supported) {
    state.SkipWithError("flavour not supported by this processor");
    return nullptr;
  }
  state.SetLabel(k.name);
  return &k;
}

// Flavour indices: 0 AVX-512 IFMA, 1 AVX-512, 2 AVX2, 3 portable.
const std::vector<int64_t> kFlavours = {0, 1, 2, 3};

// Batches of `range(0)` states in flavour `range(1)`; items are states, so the time per
// permutation is 1 / items_per_second.
void BM_Poseidon2PermuteBatch(benchmark::State& state) {
  const size_t n = state.range(0);
  auto states = random_states(n);
  const auto* k = flavour(state, state.range(1));
  if (k == nullptr) return;
  for (auto _ : state) {
    k->permute_batch(reinterpret_cast<uint32_t*>(states.data()), n);
    benchmark::DoNotOptimize(states.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Poseidon2PermuteBatch)->ArgsProduct({{16, 1024}, kFlavours});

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

// Row hashes of a column-major rows x 256 matrix in flavour `range(1)`; items are rows.
void BM_Poseidon2HashRows256(benchmark::State& state) {
  const size_t rows = state.range(0), cols = 256;
  auto m = random_elems(rows * cols, 3);
  std::vector<Digest> out(rows);
  const auto* k = flavour(state, state.range(1));
  if (k == nullptr) return;
  for (auto _ : state) {
    k->hash_rows(reinterpret_cast<const uint32_t*>(m.data()), rows, rows, cols,
                 reinterpret_cast<uint32_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Poseidon2HashRows256)->ArgsProduct({{1024, 1 << 16}, kFlavours});

// One Merkle level of `range(0)` parents in flavour `range(1)`; items are parents.
void BM_Poseidon2HashPairs(benchmark::State& state) {
  const size_t n = state.range(0);
  std::vector<Digest> in(2 * n);
  auto e = random_elems(16 * n, 4);
  for (size_t i = 0; i < 2 * n; ++i)
    for (size_t j = 0; j < 8; ++j) in[i].words[j] = e[8 * i + j].raw();
  std::vector<Digest> out(n);
  const auto* k = flavour(state, state.range(1));
  if (k == nullptr) return;
  for (auto _ : state) {
    k->hash_pairs(reinterpret_cast<const uint32_t*>(in.data()), n, reinterpret_cast<uint32_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Poseidon2HashPairs)->ArgsProduct({{1024}, kFlavours});

}  // namespace
}  // namespace ornix
