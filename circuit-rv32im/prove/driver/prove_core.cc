/*
 * Proves one segment in four timed stages. The witness kernel fills the global, code and data
 * buffers. The STARK prover then writes the seal version, the protocol infos and a header of
 * globals and po2 into its transcript, and commits code and then data. Mix challenges are drawn
 * from the transcript only after those commitments, so they depend on them. The accumulation
 * kernel fills accum, which is committed before finalize produces the seal. Stage durations go
 * into a per-thread record that last_prove_core_times returns.
 */
#include "circuit-rv32im/prove/driver/prove_core.h"

#include <chrono>
#include <array>
#include <optional>
#include <span>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/prove/hal/accum_buffers.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/prove/write_iop.h"

namespace ornix::rv32im {
namespace {

namespace cpu = circuit::rv32im_v2::cpu;

// Thread-local, so proves on separate threads do not overwrite each other's timings; prove_core
// clears it at its start.
thread_local ProveCoreTimes g_times;

class Stopwatch {
 public:
  // Returns the seconds since construction or since the previous lap, then restarts from now, so
  // consecutive laps split the elapsed time with no overlap.
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

const ProveCoreTimes& last_prove_core_times() { return g_times; }

Result<std::vector<uint32_t>> prove_core(WitnessGenerator generator) {
  ProfileRange range("prove_core");
  Stopwatch clock;
  // Cleared first so that a run that fails early leaves zeros, not an earlier run's values, for
  // the stages it never reached.
  g_times = {};
  CpuHal hal(poseidon2_hash_suite());

  // Held in an optional so that the witness can be released partway through the function with
  // reset, once accumulation no longer needs it.
  std::optional<WitnessBuffers> witness;
  {
    ProfileRange r("witness_generator_new");
    Result<WitnessBuffers> w = generate_witness(hal, generator, &cpu::step_Top);
    if (!w.ok()) return std::move(w).error();
    witness.emplace(std::move(*w));
  }
  g_times.witness = clock.lap();

  const auto& system = circuit::rv32im_v2::rv32im_constraint_system();
  StarkProver prover(hal, system, system.taps());
  WriteIop& iop = prover.iop();
  const uint32_t version = kSegmentSealVersion;
  // The seal's first word is the version.
  iop.write_words(std::span<const uint32_t>(&version, 1));  // not mixed
  absorb_protocol_infos(iop, prover.hash(), system.circuit().tag());
  std::vector<Fp> globals;
  {
    auto g = witness->global.read_slice();  // zeroized: no cell holds the unset marker
    globals.assign(g.begin(), g.end());
  }
  write_seal_header(iop, prover.hash(), globals, generator.po2);
  prover.set_po2(generator.po2);
  prover.commit_group(kRegisterGroupCode, witness->code);
  prover.commit_group(kRegisterGroupData, witness->data);
  g_times.commit = clock.lap();

  // Drawn after the code and data commitments, so the challenges depend on them; mix[32..35] also
  // becomes the big-integer point z.
  std::array<Fp, kMixCount> mix;
  for (Fp& m : mix) m = iop.random_elem();
  std::optional<AccumBuffers> accum;
  {
    ProfileRange r("accumulate");
    Result<AccumBuffers> a =
        accumulate_witness(hal, generator, *witness, mix, {&cpu::step_TopAccum, &cpu::accum_row_reads_previous});
    if (!a.ok()) return std::move(a).error();
    accum.emplace(std::move(*a));
  }
  // The kernels are done with the preflight trace and the witness columns (the prover holds
  // their extensions): released before the largest buffers of the proof are made.
  generator = WitnessGenerator{};
  // Kept in a local before the witness is reset, because finalize still needs the global cells.
  const CpuBuffer<Fp> global = witness->global;
  witness.reset();
  prover.commit_group(kRegisterGroupAccum, accum->accum);
  // Kept for the same reason as global: finalize takes the mix cells after the accumulation
  // buffers are released.
  const CpuBuffer<Fp> mix_cells = accum->mix;
  accum.reset();
  g_times.accum = clock.lap();

  std::vector<uint32_t> seal = prover.finalize(mix_cells, global);
  g_times.finalize = clock.lap();
  // Total is the sum of the four laps rather than a separate measurement, so the fields add up
  // exactly.
  g_times.total = g_times.witness + g_times.commit + g_times.accum + g_times.finalize;
  return seal;
}

Result<std::vector<uint32_t>> prove_segment_seal(const PreflightSegment& segment) {
  ProfileRange range("prove");
  // A preflight failure is returned as it is, before any proving work starts.
  ORNIX_ASSIGN_OR_RETURN(WitnessGenerator generator, Rv32imProver().preflight(segment));
  return prove_core(std::move(generator));
}

}  // namespace ornix::rv32im
