// The control states of a segment's non-instruction cycles, and the location texts of the
// control cycles' own checks.
#pragma once

#include <cstdint>

namespace ornix::circuit::rv32im_v2::components {

inline constexpr uint32_t kLoadRootState = 0;
inline constexpr uint32_t kResumeState = 1;
inline constexpr uint32_t kSuspendState = 4;
inline constexpr uint32_t kStoreRootState = 5;
inline constexpr uint32_t kTableState = 6;
inline constexpr uint32_t kDoneState = 7;  // every segment's last row hands it to the first
inline constexpr uint32_t kPagingState = 16;
inline constexpr uint32_t kPagingOutMode = 3;

}  // namespace ornix::circuit::rv32im_v2::components

// "<Component>(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:<line>)"
#define ORNIX_CONTROL_LOC(NAME, LINE) #NAME "(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:" #LINE ")"
