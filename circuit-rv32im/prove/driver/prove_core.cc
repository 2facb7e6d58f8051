#include "circuit-rv32im/prove/driver/prove_core.h"

#include <chrono>
#include <span>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/prove/hal/kernel_status.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/prove/witgen/bigint_accum_state.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/prove/write_iop.h"

namespace ornix::rv32im {
namespace {

namespace cpu = circuit::rv32im_v2::cpu;

thread_local ProveCoreTimes g_times;

class Stopwatch {
 public:
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

cpu::RawBuffer raw(Fp* cells, uint64_t rows, uint64_t cols) {
  return {reinterpret_cast<uint32_t*>(cells), rows, cols, true};
}

// The accumulation kernel over {data, accum, global, mix}.
Status run_accum(WitnessGenerator& g, WitnessBuffers& w, CpuBuffer<Fp>& accum, CpuBuffer<Fp>& mix) {
  auto data = w.data.write_slice();
  auto acc = accum.write_slice();
  auto global = w.global.write_slice();
  auto m = mix.write_slice();
  cpu::RawBuffer buffers[4] = {raw(data.data(), g.rows, cpu::DATA_COLUMNS),
                               raw(acc.data(), g.rows, cpu::ACCUM_COLUMNS),
                               raw(global.data(), 1, cpu::GLOBAL_COLUMNS), raw(m.data(), 1, cpu::MIX_COLUMNS)};
  PreflightTrace trace = g.trace.trace();
  const auto cycles = static_cast<uint32_t>(g.trace.cycles.size());
  return kernel_status(ornix_circuit_rv32im_cpu_accum(buffers, &trace, cycles));
}

}  // namespace

const ProveCoreTimes& last_prove_core_times() { return g_times; }

Result<std::vector<uint32_t>> prove_core(WitnessGenerator generator) {
  ProfileRange range("prove_core");
  Stopwatch clock;
  g_times = {};
  CpuHal hal(poseidon2_hash_suite());
  const uint64_t rows = generator.rows;

  std::optional<WitnessBuffers> witness;
  {
    ProfileRange r("witness_generator_new");
    Result<WitnessBuffers> w = generate_witness(hal, generator, &cpu::step_Top);
    if (!w.ok()) return std::move(w).error();
    witness.emplace(std::move(*w));
  }
  CpuBuffer<Fp> accum = hal.new_elem_buffer_filled("accum", rows * cpu::ACCUM_COLUMNS, Fp::invalid());
  g_times.witness = clock.lap();

  const auto& system = circuit::rv32im_v2::rv32im_constraint_system();
  StarkProver prover(hal, system, system.taps());
  WriteIop& iop = prover.iop();
  const uint32_t version = kSegmentSealVersion;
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

  std::vector<Fp> mix_words(cpu::MIX_COLUMNS);
  for (Fp& m : mix_words) m = iop.random_elem();
  {
    ProfileRange r("bigint_accum");
    const FpExt z(mix_words[32], mix_words[33], mix_words[34], mix_words[35]);
    auto a = accum.write_slice();
    ORNIX_TRY(fill_bigint_accum_state(generator.trace.accelerator_records, z, reinterpret_cast<uint32_t*>(a.data()),
                                      rows));
  }
  CpuBuffer<Fp> mix = hal.elem_buffer_from_slice("mix", mix_words);
  {
    ProfileRange r("accumulate");
    ORNIX_TRY(run_accum(generator, *witness, accum, mix));
  }
  hal.zeroize_undefined(accum);
  prover.commit_group(kRegisterGroupAccum, accum);
  g_times.accum = clock.lap();

  // The kernels are done with the trace; only the buffers remain in use.
  generator = WitnessGenerator{};
  std::vector<uint32_t> seal = prover.finalize(mix, witness->global);
  g_times.finalize = clock.lap();
  g_times.total = g_times.witness + g_times.commit + g_times.accum + g_times.finalize;
  return seal;
}

Result<std::vector<uint32_t>> prove_segment_seal(const PreflightSegment& segment) {
  ProfileRange range("prove");
  ORNIX_ASSIGN_OR_RETURN(WitnessGenerator generator, Rv32imProver().preflight(segment));
  return prove_core(std::move(generator));
}

}  // namespace ornix::rv32im
