// The check evaluation alone, on all threads: of the test circuit (203 columns, 207 terms)
// at po2 16 to 20, for the growth per doubling of the rows, and of the RV32IM circuit (also
// on each kernel the processor runs: 0 portable, 1 AVX2, 2 AVX-512). The
// cost per row and per term is of the extended domain (4 * 2^po2 rows). The evaluated groups
// hold arbitrary field elements: the cost of a row does not depend on its values. cpu_ns
// counters divide the process's CPU time, which a loaded machine inflates less than wall time.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "bench/process_cpu_time.h"
#include "circuit-rv32im/constraints/rv32im_circuit.h"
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

// The evaluated groups, mix and globals of a circuit over a domain, all arbitrary.
struct CheckInputs {
  template <class Circuit>
  CheckInputs(CpuHal& hal, const Circuit& circuit, size_t domain)
      : mix(arbitrary_cells(hal, circuit.mix_size(), 7)), global(arbitrary_cells(hal, circuit.output_count(), 9)) {
    const auto widths = circuit.group_widths();
    for (size_t g = 0; g < 3; ++g) groups.push_back(arbitrary_cells(hal, widths[g] * domain, uint32_t(g)));
  }
  std::vector<CpuBuffer<Fp>> groups;
  CpuBuffer<Fp> mix;
  CpuBuffer<Fp> global;
};

template <class System>
void run_check(benchmark::State& state, const System& system, size_t po2) {
  const size_t cycles = size_t(1) << po2, domain = 4 * cycles;
  CpuHal hal(poseidon2_hash_suite());
  const CheckInputs in(hal, system.circuit(), domain);
  const auto& groups = in.groups;
  const CpuBuffer<Fp>& mix = in.mix;
  const CpuBuffer<Fp>& global = in.global;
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
  state.counters["instructions"] = double(system.check_program().instructions());
}

void BM_CheckTestCircuit(benchmark::State& state) {
  testing::FibSystem system(testing::FibCircuit{195});
  run_check(state, system, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_CheckTestCircuit)->ArgName("po2")->DenseRange(16, 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// At po2 20 the extended domain is 4 * 2^20 rows; smaller sizes give the cost per row.
void BM_CheckRv32im(benchmark::State& state) {
  run_check(state, circuit::rv32im_v2::rv32im_constraint_system(), static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_CheckRv32im)->ArgName("po2")->Arg(14)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The RV32IM check program on one kernel, at po2 14.
void BM_CheckRv32imKernel(benchmark::State& state) {
  const auto kernels = available_check_kernels();
  if (size_t(state.range(0)) >= kernels.size()) {
    state.SkipWithError("kernel not available on this processor");
    return;
  }
  const auto& system = circuit::rv32im_v2::rv32im_constraint_system();
  const size_t domain = 4 << 14;
  CpuHal hal(poseidon2_hash_suite());
  const CheckInputs in(hal, system.circuit(), domain);
  const auto& groups = in.groups;
  const CpuBuffer<Fp>& mix = in.mix;
  const CpuBuffer<Fp>& global = in.global;
  auto r0 = groups[0].read_slice(), r1 = groups[1].read_slice(), r2 = groups[2].read_slice();
  auto m = mix.read_slice(), o = global.read_slice();
  const Fp* const cols[3] = {r0.data(), r1.data(), r2.data()};
  std::vector<Fp> out(4 * domain);
  const std::array<Fp, 4> inv_zeroed = {Fp(2), Fp(3), Fp(5), Fp(7)};
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = process_cpu_seconds();
    system.check_program().eval(cols, domain, o.data(), m.data(), FpExt(Fp(3), Fp(5), Fp(7), Fp(11)), inv_zeroed,
                                out.data(), kernels[size_t(state.range(0))]);
    cpu += process_cpu_seconds() - c0;
  }
  state.counters["cpu_ns/row"] = cpu * 1e9 / (double(domain) * double(state.iterations()));
}
BENCHMARK(BM_CheckRv32imKernel)->ArgName("kernel")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix
