// The constant layout tables of the RV32IM circuit, generated at build time:
//  - kTopLayout: one data column per entry of the Top step's layout (head entries 0 to 44,
//    then the thirteen arm layouts; top_layout_arms.h gives their first entries and sizes);
//  - kLayoutAccumLayout: the 55 accumulation-buffer columns of the row accumulation step.
// A component bound at entry e reads its k-th declared register from kTopLayout[e + k]; an
// extension register's entry names the first of its four consecutive columns.
#pragma once

#include <cstdint>

#include "circuit-rv32im/layout/top_layout_arms.h"

namespace ornix::circuit::rv32im_v2::cpu {

inline constexpr uint32_t kLayoutAccumLayoutEntries = 55;
// The column of the padding entries, which fill a component to a longer stated extent: no step
// reads or writes them.
inline constexpr uint16_t kUndescribedColumn = 0xFFFF;

extern const uint16_t kTopLayout[kTopLayoutEntries];
extern const uint16_t kLayoutAccumLayout[kLayoutAccumLayoutEntries];

}  // namespace ornix::circuit::rv32im_v2::cpu
