/*
 * Builds the accumulation of one segment after its witness. Accum starts filled with the unset
 * marker. The host then writes the big-integer state into columns 0..11 of each BigInt row. Next
 * the accumulation entry point runs over data, accum, global and mix, and finally every cell that
 * is still unset is zeroed.
 */
#include "circuit-rv32im/prove/hal/accum_buffers.h"

#include "circuit-rv32im/prove/hal/kernel_status.h"
#include "circuit-rv32im/prove/witgen/bigint_accum_state.h"

namespace ornix::rv32im {

namespace cpu = circuit::rv32im_v2::cpu;

namespace {

// Lends the field cells to the kernel interface as raw words; this depends on Fp being one word in
// size, which witness_buffers.cc asserts.
uint32_t* words(const WriteAccess<Fp>& cells) { return reinterpret_cast<uint32_t*>(cells.data()); }

}  // namespace

Result<AccumBuffers> accumulate_witness(Hal& hal, WitnessGenerator& g, const WitnessBuffers& w,
                                        const std::array<Fp, kMixCount>& mix, AccumSteps steps) {
  AccumBuffers a{hal.new_elem_buffer_filled("accum", g.rows * cpu::ACCUM_COLUMNS, Fp::invalid()),
                 hal.elem_buffer_from_slice("mix", mix)};
  {
    auto accum = a.accum.write_slice();
    // The last four challenges form the extension-field point at which the big-integer polynomials
    // are evaluated.
    const FpExt z(mix[32], mix[33], mix[34], mix[35]);
    // Runs before the kernel, so an identity that does not hold fails here and the kernel never
    // starts.
    ORNIX_TRY(fill_bigint_accum_state(g.trace.accelerator_records, z, words(accum), g.rows));
    auto data = w.data.write_slice();
    auto global = w.global.write_slice();
    auto mix_cells = a.mix.write_slice();
    cpu::RawBuffer raw[4] = {{words(data), g.rows, cpu::DATA_COLUMNS, true},
                             {words(accum), g.rows, cpu::ACCUM_COLUMNS, true},
                             {words(global), 1, cpu::GLOBAL_COLUMNS, true},
                             {words(mix_cells), 1, cpu::MIX_COLUMNS, true}};
    PreflightTrace trace = g.trace.trace();
    const auto cycles = static_cast<uint32_t>(g.trace.cycles.size());
    // The write slices must stay alive while the kernel uses the raw pointers, which is why the
    // kernel runs inside this block.
    ORNIX_TRY(kernel_status(cpu::accum_entry(raw, &trace, cycles, steps.step, steps.reads_previous)));
  }
  // Zeroed only after the kernel, so the kernel sees the unset marker in cells nobody has written.
  hal.zeroize_undefined(a.accum);
  return a;
}

}  // namespace ornix::rv32im
