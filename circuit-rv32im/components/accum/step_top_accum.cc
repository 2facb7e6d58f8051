// The accumulation step of the kernels, over the circuit's layout tables.
#include "circuit-rv32im/components/accum/accum_mode.h"
#include "circuit-rv32im/components/accum/top_accum.h"
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::cpu {

// Runs the same exec_TopAccum code that the checks evaluate in constraint mode, here in witness
// mode, so the stored accumulation cells come from the constraint definition itself.
void step_TopAccum(ExecContext& ctx, MutableBufObj* accum, MutableBufObj* data, GlobalBufObj* global,
                   GlobalBufObj* mix) {
  components::WitnessAccumMode x(ctx, accum, data, mix, global);
  components::exec_TopAccum(x, kTopLayout, kLayoutAccumLayout);
}

// Tells whether the row's accumulation needs the previous row: true exactly when the row's
// big-integer op, read canonically, is nonzero.
bool accum_row_reads_previous(ExecContext& ctx, MutableBufObj* data) {
  // Only the data buffer is lent; there is no accum, mix or global buffer.
  components::WitnessAccumMode x(ctx, nullptr, data, nullptr);
  return components::canonical(components::big_int_op_of_row(x, kTopLayout)) != 0;
}

}  // namespace ornix::circuit::rv32im_v2::cpu
