/*
 * Sets up and fills the witness of one segment. Global takes the generator's globals, and code and
 * data start filled with the unset marker. The injector's values are scattered into data, and then
 * the witness entry point runs the Top step over the trace, with global and data lent as raw word
 * buffers. generate_witness then zeroes every cell that no step wrote.
 */
#include "circuit-rv32im/prove/hal/witness_buffers.h"

#include <span>

#include "circuit-rv32im/prove/hal/kernel_status.h"

namespace ornix::rv32im {

namespace cpu = circuit::rv32im_v2::cpu;

static_assert(sizeof(Fp) == sizeof(uint32_t), "field elements are lent to the kernels as words");

WitnessBuffers witness_buffers_new(Hal& hal, const WitnessGenerator& g) {
  WitnessBuffers w{hal.elem_buffer_from_slice("global", g.globals),
                   hal.new_elem_buffer_filled("code", g.rows, Fp::invalid()),
                   hal.new_elem_buffer_filled("data", g.rows * cpu::DATA_COLUMNS, Fp::invalid())};
  const Injector& in = g.injector;
  // Scatters the injector's values into data before the kernel runs, passing them to scatter as
  // raw words.
  hal.scatter(w.data, in.offsets, in.index,
              std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(in.values.data()), in.values.size()));
  return w;
}

KernelBuffers kernel_buffers(const WitnessGenerator& g, Fp* global, Fp* data) {
  // Global is lent as one row of GLOBAL_COLUMNS and data as rows by DATA_COLUMNS, both with the
  // checked flag set.
  return {{{reinterpret_cast<uint32_t*>(global), 1, cpu::GLOBAL_COLUMNS, true},
           {reinterpret_cast<uint32_t*>(data), g.rows, cpu::DATA_COLUMNS, true}}};
}

Result<WitnessBuffers> fill_witness(Hal& hal, WitnessGenerator& g, cpu::StepTopFn step, uint32_t mode) {
  WitnessBuffers w = witness_buffers_new(hal, g);
  {
    auto global = w.global.write_slice();
    auto data = w.data.write_slice();
    // The raw pointers are valid only while the two slices live, so the kernel call stays inside
    // this block.
    KernelBuffers buffers = kernel_buffers(g, global.data(), data.data());
    PreflightTrace trace = g.trace.trace();
    const auto cycles = static_cast<uint32_t>(g.trace.cycles.size());
    Status s = kernel_status(cpu::witgen_entry(mode, buffers.raw, &trace, cycles, step));
    // Only witness failures gain this context; accumulation failures come back without it.
    if (!s.ok()) return std::move(s).error().with_context("witness generation failure");
  }
  return w;
}

Result<WitnessBuffers> generate_witness(Hal& hal, WitnessGenerator& g, cpu::StepTopFn step) {
  ORNIX_ASSIGN_OR_RETURN(WitnessBuffers w, fill_witness(hal, g, step, 0));
  // Zeroed after the kernel, so unset cells are visible to the kernel as the marker and become 0
  // only for the prover.
  hal.zeroize_undefined(w.global);
  hal.zeroize_undefined(w.code);
  hal.zeroize_undefined(w.data);
  return w;
}

}  // namespace ornix::rv32im
