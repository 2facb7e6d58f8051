// The check evaluation of the Keccak circuit (its constraint polynomial divided by the
// vanishing polynomial on every row of the extended domain) over a full po2-17 batch, on
// all threads. The evaluated data group is the trace with every row taken four times (the
// cost of a row does not depend on its values), so no low-degree extension is measured.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/process_cpu_time.h"
#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/witness.h"

namespace ornix::circuit::keccak {
namespace {

void BM_KeccakEvalCheck(benchmark::State& state) {
  const uint32_t po2 = static_cast<uint32_t>(state.range(0));
  const size_t rows = size_t{1} << po2, domain = 4 * rows;
  CpuHal hal(*hash_suite_by_name("poseidon2"));
  std::mt19937_64 rng(17);
  std::vector<KeccakLanes> states(batch_capacity(po2));
  for (KeccakLanes& s : states)
    for (uint64_t& lane : s) lane = rng();
  auto w = keccak_witness(hal, states, po2);
  if (!w.ok()) {
    state.SkipWithError(w.error().message().c_str());
    return;
  }
  CpuBuffer<Fp> data = hal.new_elem_buffer("data", cpu::DATA_COLUMNS * domain);
  {
    auto src = w->data.read_slice();
    auto dst = data.write_slice();
    for (size_t col = 0; col < cpu::DATA_COLUMNS; ++col)
      for (size_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < 4; ++k) dst[col * domain + 4 * r + k] = src[col * rows + r];
  }
  CpuBuffer<Fp> accum = hal.new_elem_buffer("accum", domain), code = hal.new_elem_buffer("code", domain);
  CpuBuffer<Fp> mix = hal.new_elem_buffer("mix", KeccakCircuit::kMixSize);
  CpuBuffer<Fp> check = hal.new_elem_buffer("check", 4 * domain);
  const KeccakConstraintSystem& sys = keccak_constraint_system();
  const FpExt poly_mix(Fp(3), Fp(5), Fp(7), Fp(11));
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = process_cpu_seconds();
    sys.eval_check(check, {&accum, &code, &data}, mix, w->global, poly_mix, po2, rows);
    cpu += process_cpu_seconds() - c0;
  }
  const double all_rows = double(domain) * double(state.iterations());
  state.counters["cpu_ns/row"] = cpu * 1e9 / all_rows;
  state.counters["cpu_ns/term"] = cpu * 1e9 / (all_rows * double(sys.constraint_count()));
  state.counters["ns/row"] =
      benchmark::Counter(double(domain) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["permutations/s"] = benchmark::Counter(double(states.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_KeccakEvalCheck)->ArgName("po2")->Arg(14)->Arg(17)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ornix::circuit::keccak
