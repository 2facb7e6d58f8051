// The check evaluation of the test circuit (203 columns, 207 terms) alone, at po2 16 to 20,
// on all threads: the growth per doubling of the rows, and the cost per row and per term of
// the extended domain (4 * 2^po2 rows). The evaluated groups hold arbitrary field elements:
// the cost of a row does not depend on its values. cpu_ns counters divide the process's CPU
// time, which a loaded machine inflates less than the wall time.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "bench/process_cpu_time.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

CpuBuffer<Fp> arbitrary_cells(CpuHal& hal, size_t count, uint32_t seed) {
  CpuBuffer<Fp> buf = hal.new_elem_buffer("evaluated", count);
  auto w = buf.write_slice();
  tbb::parallel_for(size_t(0), count, size_t(1) << 16, [&](size_t i) {
    for (size_t j = i; j < std::min(count, i + (size_t(1) << 16)); ++j)
      w[j] = Fp::from_raw(static_cast<uint32_t>((j * 2654435761u + seed) % Fp::kP));
  });
  return buf;
}

void BM_CheckTestCircuit(benchmark::State& state) {
  const size_t po2 = static_cast<size_t>(state.range(0));
  const size_t cycles = size_t(1) << po2, domain = 4 * cycles;
  CpuHal hal(poseidon2_hash_suite());
  testing::FibSystem system(testing::FibCircuit{195});
  const auto widths = system.circuit().group_widths();
  std::vector<CpuBuffer<Fp>> groups;
  for (size_t g = 0; g < 3; ++g) groups.push_back(arbitrary_cells(hal, widths[g] * domain, uint32_t(g)));
  CpuBuffer<Fp> mix = arbitrary_cells(hal, system.circuit().mix_size(), 7);
  CpuBuffer<Fp> global = arbitrary_cells(hal, system.circuit().output_count(), 9);
  CpuBuffer<Fp> check = hal.new_elem_buffer("check", 4 * domain);
  const FpExt poly_mix(Fp(3), Fp(5), Fp(7), Fp(11));
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = process_cpu_seconds();
    system.eval_check(check, {&groups[0], &groups[1], &groups[2]}, mix, global, poly_mix, po2, cycles);
    cpu += process_cpu_seconds() - c0;
  }
  const double rows = double(domain) * double(state.iterations());
  const double terms = double(system.constraint_count());
  state.counters["ns/row"] = benchmark::Counter(double(domain) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
  state.counters["ns/term"] = benchmark::Counter(double(domain) * terms * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cpu_ns/row"] = cpu * 1e9 / rows;
  state.counters["cpu_ns/term"] = cpu * 1e9 / (rows * terms);
}
BENCHMARK(BM_CheckTestCircuit)->ArgName("po2")->DenseRange(16, 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix
