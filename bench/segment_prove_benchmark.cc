// Proof of one segment of the built-in guest, the whole road: preflight, witness, the code and
// data commitments, accumulation and its commitment, and the STARK's final step (check
// polynomial, DEEP, FRI, queries). Reports each stage (they add up to the total), cycles per
// second, the peak of the tracked buffer memory and of the resident set, the proof's CPU
// seconds with their system share, its minor page faults and freshly mapped bytes, the check
// evaluation's share, and the stage-sum lower bound of the same run: interpolation, extension
// and Merkle hashing of the three register groups and the check columns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/prove_measure.h"
#include "binfmt/program_binary.h"
#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "circuit-rv32im/prove/driver/prove_core.h"
#include "circuit-rv32im/tests/guest_run.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/hal/memory_tracker.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/verify/fri_params.h"
#include "zkvm/host/server/exec/builtin_guest.h"

namespace ornix::rv32im {
namespace {

// The first segment of the built-in guest over enough pattern input to fill segments of po2.
Result<PreflightSegment> first_full_segment(uint32_t po2) {
  ORNIX_ASSIGN_OR_RETURN(ProgramBinary binary, ProgramBinary::decode(builtin_guest_program()));
  ORNIX_ASSIGN_OR_RETURN(MemoryImage image, binary.to_image());
  std::vector<uint8_t> input((size_t(3) << po2) / 10);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i % 251);
  testing::GuestIo io(testing::guest_stdin(input, sha256_hash_bytes(input)));
  testing::ExecutedRun run = testing::execute_segments(image, po2, &io.table);
  ORNIX_TRY(run.status);
  if (run.segments.size() < 2 || run.segments.front().segment.po2 != po2) return Error("the run has no full segment");
  return std::move(run.segments.front().segment);
}

void BM_ProveSegment(benchmark::State& state) {
  const auto po2 = static_cast<uint32_t>(state.range(0));
  Result<PreflightSegment> segment = first_full_segment(po2);
  if (!segment.ok()) {
    state.SkipWithError(segment.error().to_string().c_str());
    return;
  }
  (void)circuit::rv32im_v2::rv32im_constraint_system();  // built once per process, not timed
  ProveCoreTimes stages;
  double preflight = 0, total = 0, eval_check = 0, ntt = 0, hash = 0;
  size_t cycles = 0;
  CpuUsage used;
  int64_t peak_resident = 0, fresh = 0;
  for (auto _ : state) {
    reset_peak_resident();
    ProveProfile::start();
    const CpuUsage before = cpu_usage();
    const int64_t mapped_before = MemoryTracker::global().mapped();
    const auto start = std::chrono::steady_clock::now();
    Result<WitnessGenerator> g = Rv32imProver().preflight(*segment);
    preflight = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!g.ok()) {
      state.SkipWithError(g.error().to_string().c_str());
      return;
    }
    cycles = g->trace.cycles.size();
    Result<std::vector<uint32_t>> seal = prove_core(std::move(*g));
    total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CpuUsage after = cpu_usage();
    used = {after.minor_faults - before.minor_faults, after.user_s - before.user_s, after.system_s - before.system_s};
    peak_resident = peak_resident_bytes();
    fresh = MemoryTracker::global().mapped() - mapped_before;
    const std::vector<ProfileEntry> profile = ProveProfile::stop();
    if (!seal.ok()) {
      state.SkipWithError(seal.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(seal->data());
    stages = last_prove_core_times();
    eval_check = profiled(profile, kProfileEvalCheck);
    ntt = profiled(profile, kProfileNtt);
    hash = profiled(profile, kProfilePoseidon2);
    state.SetIterationTime(total);
  }
  const int64_t peak = MemoryTracker::global().peak();  // before the bound's buffers
  CpuHal hal(poseidon2_hash_suite());
  double bound = 0;
  for (size_t w : circuit::rv32im_v2::Rv32imCircuit::kGroupWidths) bound += commit_bound(hal, w, po2);
  bound += commit_bound(hal, kCheckSize, po2);

  state.counters["preflight_s"] = preflight;
  state.counters["witness_s"] = stages.witness;
  state.counters["commit_s"] = stages.commit;
  state.counters["accum_s"] = stages.accum;
  state.counters["finalize_s"] = stages.finalize;
  state.counters["stage_sum_s"] = preflight + stages.total;
  state.counters["total_s"] = total;
  state.counters["eval_check_s"] = eval_check;
  state.counters["ntt_s"] = ntt;
  state.counters["merkle_hash_s"] = hash;
  state.counters["bound_s"] = bound;
  state.counters["cycles_per_s"] = total > 0 ? double(cycles) / total : 0;
  state.counters["peak_GiB"] = static_cast<double>(peak) / (1 << 30);
  state.counters["peak_resident_GiB"] = static_cast<double>(peak_resident) / (1 << 30);
  state.counters["cpu_s"] = used.user_s + used.system_s;
  state.counters["system_share"] = used.user_s + used.system_s > 0 ? used.system_s / (used.user_s + used.system_s) : 0;
  state.counters["minor_faults"] = static_cast<double>(used.minor_faults);
  state.counters["fresh_GiB"] = static_cast<double>(fresh) / (1 << 30);
}
BENCHMARK(BM_ProveSegment)
    ->ArgNames({"po2"})
    ->Arg(16)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ornix::rv32im
