// Witness generation of one 2^20-cycle segment of the built-in guest: the global and data
// buffers allocated, the injector scattered in and the Top step run for every cycle, in rows
// per second on all threads (mode 0, the kernel task pool) and on one thread (mode 1, serial).
// The speed-up is mode 1's time over mode 0's; cpu_s, the processor time of all threads,
// shows the parallel run's overhead even on a busy machine. The second benchmark gives the
// rate of the Top step alone (every cycle whose step passes, the buffers made untimed).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_cpu_time.h"
#include "binfmt/program_binary.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/kernels/task_pool.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/tests/guest_run.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/hal/cpu_hal.h"
#include "zkvm/host/server/exec/builtin_guest.h"

namespace ornix::rv32im {
namespace {

constexpr uint32_t kPo2 = 20;

// The generator of the first segment of the built-in guest over enough input to fill it, and
// the transaction cursors as the preflight left them (each run advances them).
struct Fixture {
  std::string error;
  WitnessGenerator generator;
  std::vector<uint32_t> cursors;
};

Fixture failed(std::string error) {
  Fixture f;
  f.error = std::move(error);
  return f;
}

Fixture make_fixture() {
  Fixture f;
  Result<ProgramBinary> binary = ProgramBinary::decode(builtin_guest_program());
  if (!binary.ok()) return failed(binary.error().to_string());
  Result<MemoryImage> image = binary->to_image();
  if (!image.ok()) return failed(image.error().to_string());
  std::vector<uint8_t> input(300000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i % 251);
  testing::GuestIo io(testing::guest_stdin(input, sha256_hash_bytes(input)));
  testing::ExecutedRun run = testing::execute_segments(*image, kPo2, &io.table);
  if (!run.status.ok()) return failed(run.status.error().to_string());
  if (run.segments.size() < 2) return failed("the guest run fits one segment");
  Result<WitnessGenerator> g = Rv32imProver().preflight(run.segments.front().segment);
  if (!g.ok()) return failed(g.error().to_string());
  f.generator = std::move(g).value();
  for (const PreflightCycle& c : f.generator.trace.cycles) f.cursors.push_back(c.txn_cursor);
  return f;
}

Fixture& fixture() {
  static Fixture f = make_fixture();
  return f;
}

void BM_WitnessBuiltinGuestSegment(benchmark::State& state) {
  const auto mode = static_cast<uint32_t>(state.range(0));
  Fixture& f = fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  CpuHal hal(poseidon2_hash_suite());
  std::vector<PreflightCycle>& cycles = f.generator.trace.cycles;
  double cpu_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < cycles.size(); ++i) cycles[i].txn_cursor = f.cursors[i];
    const double cpu_before = process_cpu_seconds();
    state.ResumeTiming();
    Result<WitnessBuffers> w = fill_witness(hal, f.generator, &circuit::rv32im_v2::cpu::step_Top, mode);
    if (!w.ok()) {
      state.SkipWithError(w.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    cpu_seconds += process_cpu_seconds() - cpu_before;
    w = Result<WitnessBuffers>(Error("released"));  // the buffers' release is not witness generation
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(double(f.generator.rows), benchmark::Counter::kIsIterationInvariantRate);
  // The processor time of all threads per run: on a busy machine the wall time of mode 0
  // depends on the other load, this does not (mode 1's over mode 0's is the work's overhead).
  state.counters["cpu_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
  state.counters["threads"] = mode == 0 ? double(std::max(1u, std::thread::hardware_concurrency())) : 1.0;
}
// The Top step over the segment's cycles whose arms are built, each on its own, on fresh
// buffers: all threads (0) or one (1).
void BM_WitnessBuiltArmCycles(benchmark::State& state) {
  namespace cpu = circuit::rv32im_v2::cpu;
  const bool serial = state.range(0) != 0;
  Fixture& f = fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  CpuHal hal(poseidon2_hash_suite());
  WitnessGenerator& g = f.generator;
  std::vector<PreflightCycle>& cycles = g.trace.cycles;
  PreflightTrace trace = g.trace.trace();
  // One pass in order finds the cycles whose arms are built.
  std::vector<uint64_t> built;
  auto run = [&](auto&& body) {
    for (size_t i = 0; i < cycles.size(); ++i) cycles[i].txn_cursor = f.cursors[i];
    WitnessBuffers w = witness_buffers_new(hal, g);
    auto global = w.global.write_slice();
    auto data = w.data.write_slice();
    KernelBuffers buffers = kernel_buffers(g, global.data(), data.data());
    auto tables = std::make_unique<cpu::LookupTables>();
    body([&](uint64_t c) { cpu::exec_cycle(buffers.raw, &trace, tables.get(), c, &cpu::step_Top); });
  };
  run([&](auto&& one) {
    for (uint64_t c = 0; c < cycles.size(); ++c) {
      try {
        one(c);
        built.push_back(c);
      } catch (const std::exception&) {
      }
    }
  });
  for (auto _ : state) {
    state.PauseTiming();
    run([&](auto&& one) {
      state.ResumeTiming();
      if (serial) {
        for (uint64_t c : built) one(c);
      } else {
        circuit::parallel_for(0, built.size(), [&](uint64_t k) { one(built[k]); });
      }
      state.PauseTiming();
    });
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(double(built.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rows"] = double(built.size());
}
BENCHMARK(BM_WitnessBuiltArmCycles)->ArgName("serial")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_WitnessBuiltinGuestSegment)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
}  // namespace ornix::rv32im
