/*
 * Times one base-field and one degree-4 extension multiplication, each chained on its own previous
 * product so successive multiplies cannot overlap.
 */
#include <benchmark/benchmark.h>

#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix {
namespace {

void BM_FpMul(benchmark::State& state) {
  Fp a(12345), b(67890);
  for (auto _ : state) {
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_FpMul);

void BM_FpExtMul(benchmark::State& state) {
  FpExt a(Fp(1), Fp(2), Fp(3), Fp(4)), b(Fp(5), Fp(6), Fp(7), Fp(8));
  for (auto _ : state) {
    a = a * b;
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_FpExtMul);

}  // namespace
}  // namespace ornix
