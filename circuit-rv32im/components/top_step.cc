// The Top step in witness mode over the generated layout table: the step the witness entry
// runs once per cycle; and its walk in extraction mode.
#include "circuit-rv32im/components/top_step.h"

#include "circuit-rv32im/components/extract_mode.h"
#include "circuit-rv32im/components/witness_mode.h"
#include "circuit-rv32im/kernels/steps.h"
#include "circuit-rv32im/layout/top_layout.h"

namespace ornix::circuit::rv32im_v2::components {

void walk_Top(ExtractMode& x, Layout top) { exec_Top(x, top); }

}  // namespace ornix::circuit::rv32im_v2::components

namespace ornix::circuit::rv32im_v2::cpu {

void step_Top(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global) {
  components::WitnessMode x(ctx, data, global);
  components::exec_Top(x, kTopLayout);
}

}  // namespace ornix::circuit::rv32im_v2::cpu
