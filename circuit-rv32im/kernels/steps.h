// The generated steps the entry points run: the Top step of one cycle, which fills the
// cycle's data cells (and, in the control cycles that own them, global cells), and the
// accumulation step of one row. They are defined by the generated RV32IM kernels; a failed
// check throws a standard runtime error.
#pragma once

#include "circuit-rv32im/kernels/buffers.h"

namespace ornix::circuit::rv32im_v2::cpu {

void step_Top(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global);
void step_TopAccum(ExecContext& ctx, MutableBufObj* accum, MutableBufObj* data, GlobalBufObj* global,
                   GlobalBufObj* mix);

}  // namespace ornix::circuit::rv32im_v2::cpu
