// Witness generation of one 2^20-cycle segment of the built-in guest: the global and data
// buffers allocated, the injector scattered in and the Top step run for every cycle, in rows
// per second on all threads (mode 0, the kernel task pool) and on one thread (mode 1, serial).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "binfmt/program_binary.h"
#include "circuit-rv32im/kernels/steps.h"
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
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < cycles.size(); ++i) cycles[i].txn_cursor = f.cursors[i];
    state.ResumeTiming();
    Result<WitnessBuffers> w = fill_witness(hal, f.generator, &circuit::rv32im_v2::cpu::step_Top, mode);
    if (!w.ok()) {
      state.SkipWithError(w.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    w = Result<WitnessBuffers>(Error("released"));  // the buffers' release is not witness generation
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(double(f.generator.rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = mode == 0 ? double(std::max(1u, std::thread::hardware_concurrency())) : 1.0;
}
BENCHMARK(BM_WitnessBuiltinGuestSegment)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
}  // namespace ornix::rv32im
