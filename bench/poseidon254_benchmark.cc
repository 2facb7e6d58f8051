// The BN254 scalar-field product and squaring (the portable product and the mulx/adx one), one
// "poseidon_254" permutation and batched row hashing, per kernel flavour. Items are products,
// permutations or rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/mont256_adx.h"
#include "zkp/core/hash/poseidon254.h"
#include "zkp/core/hash/poseidon254_kernels.h"

namespace ornix {
namespace {

enum Arith { kPortable, kAdx };

bool skip_unsupported(benchmark::State& state, Arith arith) {
#if defined(__x86_64__)
  const bool has_adx = mont256_adx::cpu_has_mulx_adx();
#else
  const bool has_adx = false;
#endif
  if (arith == kAdx && !has_adx) {
    state.SkipWithError("no BMI2/ADX on this processor");
    return true;
  }
  state.SetLabel(arith == kAdx ? "adx" : "portable");
  return false;
}

Bn254Fr mul(Arith arith, const Bn254Fr& a, const Bn254Fr& b) {
#if defined(__x86_64__)
  if (arith == kAdx) return Bn254Fr::from_mont_limbs(mont256_adx::mul<Bn254FrParams>(a.mont_limbs(), b.mont_limbs()));
#endif
  return a * b;
}

Bn254Fr square(Arith arith, const Bn254Fr& a) {
#if defined(__x86_64__)
  if (arith == kAdx) return Bn254Fr::from_mont_limbs(mont256_adx::square<Bn254FrParams>(a.mont_limbs()));
#endif
  return a.square();
}

// Four independent chains: a product's throughput where the core overlaps them. `range(1)`
// 1 runs one chain instead, a product's latency.
void BM_Bn254FrMul(benchmark::State& state) {
  const Arith arith = static_cast<Arith>(state.range(0));
  if (skip_unsupported(state, arith)) return;
  const Bn254Fr y = Bn254Fr::from_u64(987654321).inv();
  Bn254Fr x[4] = {Bn254Fr::from_u64(3), Bn254Fr::from_u64(5), Bn254Fr::from_u64(7), Bn254Fr::from_u64(11)};
  const size_t chains = state.range(1) ? 1 : 4;
  for (auto _ : state) {
    for (size_t i = 0; i < chains; ++i) x[i] = mul(arith, x[i], y);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * chains);
}
BENCHMARK(BM_Bn254FrMul)->ArgsProduct({{kPortable, kAdx}, {0, 1}})->ArgNames({"adx", "latency"});

void BM_Bn254FrSquare(benchmark::State& state) {
  const Arith arith = static_cast<Arith>(state.range(0));
  if (skip_unsupported(state, arith)) return;
  Bn254Fr x[4] = {Bn254Fr::from_u64(3).inv(), Bn254Fr::from_u64(5).inv(), Bn254Fr::from_u64(7).inv(),
                  Bn254Fr::from_u64(11).inv()};
  const size_t chains = state.range(1) ? 1 : 4;
  for (auto _ : state) {
    for (size_t i = 0; i < chains; ++i) x[i] = square(arith, x[i]);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * chains);
}
BENCHMARK(BM_Bn254FrSquare)->ArgsProduct({{kPortable, kAdx}, {0, 1}})->ArgNames({"adx", "latency"});

// The kernel flavour numbered `index` (0 AVX-512 IFMA, 1 adx, 2 portable), or null with the
// benchmark skipped.
const poseidon254_detail::Kernels* flavour(benchmark::State& state, int64_t index) {
  const auto& k = poseidon254_detail::kernel_flavours()[index];
  if (!k.supported) {
    state.SkipWithError("flavour not supported by this processor");
    return nullptr;
  }
  state.SetLabel(k.name);
  return &k;
}

// One permutation of one state (the generator's and the verifier's use).
void BM_Poseidon254Permute(benchmark::State& state) {
  const auto* k = flavour(state, state.range(0));
  if (k == nullptr) return;
  Poseidon254State s = {Bn254Fr::from_u64(1), Bn254Fr::from_u64(2), Bn254Fr::from_u64(3)};
  for (auto _ : state) {
    k->permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Poseidon254Permute)->DenseRange(0, 2);

// Row hashes of a column-major 256 x 64 matrix (four permutations a row), rows side by side.
void BM_Poseidon254HashRows64(benchmark::State& state) {
  const auto* k = flavour(state, state.range(0));
  if (k == nullptr) return;
  const size_t rows = 256, cols = 64;
  std::vector<Fp> m(rows * cols);
  uint32_t seed = 1;
  for (Fp& x : m) x = Fp((seed = seed * 1664525u + 1013904223u) % Fp::kP);
  std::vector<Digest> out(rows);
  for (auto _ : state) {
    k->hash_rows(m.data(), rows, rows, cols, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Poseidon254HashRows64)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ornix
