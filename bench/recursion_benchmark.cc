// The recursion VM on a program of about 150,000 rows (the size of a lift): the preflight,
// the code-group commitment that gives the control id, and one whole recursion proof at
// po2 18 with the time of each stage and the peak of the tracked buffer memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/process_cpu_time.h"
#include "bench/prove_measure.h"
#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/preflight/recursion_preflight.h"
#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/program/control_id.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "zkp/hal/memory_tracker.h"
#include "zkp/prove/prove_profile.h"

namespace ornix::recursion {
namespace {

// The program together with the input words it reads, since preflight and proving must be fed the
// same stream.
struct BenchProgram {
  RecursionProgram program;
  std::vector<uint32_t> input;
};

// Digests read from the input and folded pairwise (Merkle paths), SHA-256 blocks, and
// extension arithmetic over the results.
const BenchProgram& lift_sized_program() {
  // Built once on first use, by the C++ rule for function-local statics, and shared by the
  // preflight, control-id and prove benchmarks, so construction stays outside every timed loop.
  static const BenchProgram p = [] {
    BenchProgram out;
    ProgramBuilder b;
    const uint32_t digests = 8192;
    // 8192 digests of 8 words give 65,536 body words, each taken by its own read_body call below.
    b.read_header(8 * digests, IopLayout::kOneWord);
    std::vector<Cell> leaves;
    for (uint32_t i = 0; i < 8 * digests; ++i) {
      const Cell c = b.read_body(true);
      // Only the first cell of each 8-word digest is kept, so leaves holds 8192 cells, folded
      // below as one chain of 8191 hash_pair calls.
      if (i % 8 == 0) leaves.push_back(c);
      // The product wraps modulo 2^32 before the reduction, which keeps the input reproducible and
      // below kP.
      out.input.push_back((i * 2654435761u) % Fp::kP);
    }
    Cell acc = leaves[0];
    for (size_t i = 1; i < leaves.size(); ++i) acc = b.hash_pair(acc, leaves[i]);
    std::vector<Cell> words;
    // 8000 words make 500 blocks of 16; each word is split into its low and high 16 bits, and
    // since i stays below 65,536 the high half is always 0, e.g. i = 5 gives konst(Fp(5), Fp(0)).
    for (uint32_t i = 0; i < 16 * 500; ++i) words.push_back(b.konst(Fp(i & 0xFFFF), Fp(i >> 16)));
    const Cell sha = b.sha256(words);
    Cell x = b.konst(Fp(3), Fp(5));
    while (b.rows() < 150000) x = b.add(b.mul(x, x), x);
    out.program = b.finish(acc, sha).value();
    return out;
  }();
  return p;
}

void BM_RecursionPreflight(benchmark::State& state) {
  const BenchProgram& p = lift_sized_program();
  for (auto _ : state) {
    // A fresh preflight and queue each iteration, so every run reads the input from its start.
    RecursionPreflight pf{WordQueue(p.input)};
    if (!pf.run(p.program.code).ok()) state.SkipWithError("preflight failed");
    benchmark::DoNotOptimize(pf.wom().data());
  }
  state.counters["rows"] = static_cast<double>(p.program.rows());
  // kIsIterationInvariantRate multiplies by the iterations and divides by the time, giving rows
  // per second.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(p.program.rows()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RecursionPreflight)->Unit(benchmark::kMillisecond);

void BM_RecursionControlId(benchmark::State& state) {
  const BenchProgram& p = lift_sized_program();
  const HashSuite suite = *hash_suite_by_name("poseidon2");
  for (auto _ : state) benchmark::DoNotOptimize(control_id(p.program, suite));
}
BENCHMARK(BM_RecursionControlId)->Unit(benchmark::kMillisecond);

// The check polynomial alone over random cells of the extended domain of a po2 12 trace.
void BM_RecursionEvalCheck(benchmark::State& state) {
  const RecursionSystem& system = recursion_system();
  CpuHal hal(*hash_suite_by_name("poseidon2"));
  // po2 12 gives 4096 cycles and a 16,384-row domain; check holds 4 elements per row of that
  // domain.
  const size_t po2 = 12, cycles = size_t(1) << po2, domain = 4 * cycles;
  const auto widths = system.circuit().group_widths();
  std::vector<CpuBuffer<Fp>> groups;
  uint32_t seed = 1;
  for (size_t w : widths) {
    std::vector<Fp> cells(w * domain);
    // A linear congruential step, wrapping modulo 2^32, fills the groups with the same values on
    // every run.
    for (Fp& c : cells) c = Fp((seed = seed * 1664525u + 1013904223u) % Fp::kP);
    groups.push_back(hal.elem_buffer_from_slice("group", cells));
  }
  const std::vector<Fp> mix_cells(kMixSize, Fp(7)), out_cells(kGlobalCount, Fp(3));
  CpuBuffer<Fp> mix = hal.elem_buffer_from_slice("mix", mix_cells), out = hal.elem_buffer_from_slice("out", out_cells);
  CpuBuffer<Fp> check = hal.new_elem_buffer("check", 4 * domain);
  double cpu = 0;
  for (auto _ : state) {
    // Process CPU seconds count every thread, so cpu_ns/row and cpu_ns/term measure total work,
    // while UseRealTime makes the reported time wall time.
    const double c0 = process_cpu_seconds();
    system.eval_check(check, {&groups[0], &groups[1], &groups[2]}, mix, out, FpExt(Fp(5), Fp(6), Fp(7), Fp(8)), po2,
                      cycles);
    cpu += process_cpu_seconds() - c0;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(domain), benchmark::Counter::kIsIterationInvariantRate);
  const double all_rows = double(domain) * double(state.iterations());
  state.counters["cpu_ns/row"] = cpu * 1e9 / all_rows;
  // A term is one constraint on one row: one iteration gives 16,384 x constraint_count terms.
  state.counters["cpu_ns/term"] = cpu * 1e9 / (all_rows * double(system.constraint_count()));
}
BENCHMARK(BM_RecursionEvalCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecursionProve(benchmark::State& state) {
  const BenchProgram& p = lift_sized_program();
  CpuHal hal(*hash_suite_by_name("poseidon2"));
  std::vector<ProfileEntry> profile;
  RecursionProveTimes times;
  size_t seal_words = 0;
  for (auto _ : state) {
    ProveProfile::start();
    auto out = prove_recursion_circuit(hal, p.program, WordQueue(p.input));
    // The profile is stopped whether or not the proof succeeded, before the result is checked.
    profile = ProveProfile::stop();
    if (!out.ok()) {
      state.SkipWithError("proof failed");
      return;
    }
    times = last_recursion_prove_times();
    seal_words = out->seal.size();
  }
  state.counters["rows"] = static_cast<double>(p.program.rows());
  // The recorded stage times are divided by 1000 to fill these counters in seconds.
  state.counters["preflight_s"] = times.preflight / 1000;
  state.counters["witgen_s"] = times.witgen / 1000;
  state.counters["commit_s"] = times.commit / 1000;
  state.counters["accum_s"] = times.accum / 1000;
  state.counters["finalize_s"] = times.finalize / 1000;
  state.counters["eval_check_s"] = profiled(profile, kProfileEvalCheck);
  state.counters["fri_s"] = profiled(profile, kProfileFri);
  state.counters["peak_GiB"] = static_cast<double>(MemoryTracker::global().peak()) / (1 << 30);
  state.counters["seal_words"] = static_cast<double>(seal_words);
}
BENCHMARK(BM_RecursionProve)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace ornix::recursion
