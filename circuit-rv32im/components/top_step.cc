// The Top step in witness mode over the generated layout table: the step the witness entry
// runs once per cycle.
#include "circuit-rv32im/components/top_step.h"

#include "circuit-rv32im/components/witness_mode.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::cpu {

void step_Top(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global) {
  components::WitnessMode x(ctx, data, global);
  components::exec_Top(x, kTopLayout);
}

}  // namespace ornix::circuit::rv32im_v2::cpu
