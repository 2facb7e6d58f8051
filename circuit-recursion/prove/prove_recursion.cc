/*
 * Proves one recursion run on the CPU in five timed stages. Preflight executes the program on the
 * input. Witness generation fills the code, data and global buffers, and the code and data groups
 * are committed. A mix drawn from the transcript then drives the accumulation, which is committed
 * in turn, and the prover finalizes the seal. The order is required: the mix can depend on the
 * seal header and the first two commitments only because it is drawn after them.
 */
#include "circuit-recursion/prove/prove_recursion.h"

#include <chrono>
#include <random>
#include <string>

#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/kernels/kernel_entries.h"
#include "circuit-recursion/preflight/recursion_preflight.h"
#include "common/fatal.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/prove/write_iop.h"

namespace ornix::recursion {
namespace {

// Thread-local, so proofs on different threads keep separate stage times; each call resets this
// thread's record.
thread_local RecursionProveTimes g_times;

// A uniformly random field element from the system's random source.
Fp noise_element() {
  std::random_device rd;
  // Rejection sampling: draws at or above kP are retried rather than reduced modulo kP, so no
  // residue is favored.
  for (;;) {
    const uint32_t w = rd() & 0x7FFFFFFF;
    if (w < Fp::kP) return Fp(w);
  }
}

// Rows steps - 1024 to steps - 1 of every column take one random value.
void fill_noise(CpuBuffer<Fp>& buf, size_t columns, size_t steps) {
  const Fp v = noise_element();
  auto w = buf.write_slice();
  // Buffers are column-major, with cell (c, r) at c * steps + r; the caller guarantees steps >=
  // kZkCycles.
  for (size_t c = 0; c < columns; ++c)
    for (size_t r = steps - kZkCycles; r < steps; ++r) w[c * steps + r] = v;
}

class Stopwatch {
 public:
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    return ms;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

const RecursionProveTimes& last_recursion_prove_times() { return g_times; }

Result<RecursionOutput> prove_recursion_circuit(CpuHal& hal, const RecursionProgram& program, WordQueue input) {
  Stopwatch clock;
  g_times = {};
  if (program.code_size != kCodeSize) fatal("recursion program rows of " + std::to_string(program.code_size) + " words");
  const size_t steps = size_t(1) << program.po2;
  const size_t rows = program.rows();
  // steps is tested first, so steps - kZkCycles cannot underflow. With po2 12, steps is 4096 and
  // the program may use at most 3072 rows.
  if (steps < kZkCycles || rows > steps - kZkCycles)
    fatal("recursion program of " + std::to_string(rows) + " rows does not fit po2 " + std::to_string(program.po2));

  RecursionPreflight preflight(std::move(input));
  ORNIX_TRY(preflight.run(program.code));
  g_times.preflight = clock.lap();

  CpuBuffer<Fp> out = hal.new_elem_buffer_filled("global", kGlobalCount, Fp::invalid());
  // Transposes the row-major program code into column-major order; rows past the program's own
  // rows stay zero.
  std::vector<Fp> code_words(kCodeSize * steps, Fp());
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < kCodeSize; ++c) code_words[c * steps + r] = program.code[r * kCodeSize + c];
  CpuBuffer<Fp> code = hal.elem_buffer_from_slice("ctrl", code_words);
  code_words = {};
  CpuBuffer<Fp> data = hal.new_elem_buffer_filled("data", kDataColumns * steps, Fp::invalid());
  CpuBuffer<Fp> accum = hal.new_elem_buffer_filled("accum", kAccumColumns * steps, Fp::invalid());
  {
    RecursionTrace trace{preflight.wom().data(), preflight.mutable_records().data(), preflight.iop_values().data(),
                         static_cast<uint32_t>(preflight.wom().size()), static_cast<uint32_t>(rows),
                         static_cast<uint32_t>(preflight.iop_values().size())};
    auto c = code.write_slice();
    auto d = data.write_slice();
    auto o = out.write_slice();
    Status s = recursion_cpu_witgen(0, WitnessBuffers{c.data(), d.data(), o.data()}, trace, steps);
    if (!s.ok()) return std::move(s.error()).with_context("witness generation failure");
  }
  // Runs after witness generation, so the noise replaces whatever sits in the last kZkCycles rows;
  // the program's rows lie below them.
  fill_noise(data, kDataColumns, steps);
  hal.zeroize_undefined(data);
  hal.zeroize_undefined(out);
  g_times.witgen = clock.lap();

  const RecursionSystem& system = recursion_system();
  StarkProver prover(hal, system, system.taps());
  absorb_protocol_infos(prover.iop(), prover.hash(), system.circuit().tag());
  std::vector<Fp> outputs;
  {
    auto o = out.read_slice();
    outputs.assign(o.begin(), o.end());
  }
  // The global outputs and po2 are absorbed before any commitment.
  write_seal_header(prover.iop(), prover.hash(), outputs, static_cast<uint32_t>(program.po2));
  prover.set_po2(program.po2);
  prover.commit_group(kRegisterGroupCode, code);
  prover.commit_group(kRegisterGroupData, data);
  g_times.commit = clock.lap();

  std::vector<Fp> mix_words(kMixSize);
  // Drawn after the code and data commitments, so the mix depends on both.
  for (Fp& m : mix_words) m = prover.iop().random_elem();
  CpuBuffer<Fp> mix = hal.elem_buffer_from_slice("mix", mix_words);
  fill_noise(accum, kAccumColumns, steps);
  {
    auto c = code.read_slice();
    auto o = out.read_slice();
    auto d = data.read_slice();
    auto a = accum.write_slice();
    Status s = recursion_cpu_accum(AccumBuffers{c.data(), o.data(), d.data(), mix_words.data(), a.data()}, rows, steps);
    if (!s.ok()) return s.error();
  }
  hal.zeroize_undefined(accum);
  prover.commit_group(kRegisterGroupAccum, accum);
  g_times.accum = clock.lap();

  // The seal comes from finalize; the output words come from the preflight's record of what the
  // program emitted.
  RecursionOutput result{prover.finalize(mix, out), preflight.take_output()};
  g_times.finalize = clock.lap();
  return result;
}

}  // namespace ornix::recursion
