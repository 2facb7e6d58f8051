// The Div0 arm: SRL, SRA, SRLI, SRAI, DIV, DIVU, REM and REMU through the divider. Entries:
// cycle table 0, input 4, argument table 119 (never written), minor layouts from 177,
// WriteRd 859, next pc 874.
#pragma once

#include "circuit-rv32im/components/arms/arm_contract.h"
#include "circuit-rv32im/components/div.h"

namespace ornix::circuit::rv32im_v2::components {

namespace div0_detail {

inline constexpr size_t kCycleTable = 0, kInput = 4, kWriteRd = 859, kNextPc = 874;
inline constexpr size_t kSRL = 177, kSRA = 266, kSRLI = 356, kSRAI = 445, kDIV = 535, kDIVU = 616, kREM = 697,
                        kREMU = 778;
inline constexpr const char* kFill = "Div0(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:25)";

}  // namespace div0_detail

template <class X>
ArmOutput<X> exec_Div0(X& x, const ValOf<X>& cycle, const InstInputStruct<ValOf<X>>& ii, Layout l) {
  using namespace div0_detail;
  exec_DoCycleTable(x, cycle, l + kCycleTable);
  const auto in = exec_DivInput(x, cycle, ii, l + kInput);
  // A minor at `entry` whose unused pairs have their counts at the given minor entries.
  const auto minor = [&](auto op, size_t entry, FillList fill) {
    return minor_arm(x, kFill, l + entry, fill, [&, op](Layout m) {
      const auto r = op(x, in, m);
      return std::array<ValOf<X>, 2>{r.low, r.high};
    });
  };
  const auto r = mux(x, ii.minorOneHot,
                     minor([](X& y, const auto& i, Layout m) { return exec_OpSRL(y, i, m); }, kSRL, {87}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpSRA(y, i, m); }, kSRA, {}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpSRLI(y, i, m); }, kSRLI, {87}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpSRAI(y, i, m); }, kSRAI, {}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpDIV(y, i, m); }, kDIV, {77, 79}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpDIVU(y, i, m); }, kDIVU, {77, 79}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpREM(y, i, m); }, kREM, {77, 79}),
                     minor([](X& y, const auto& i, Layout m) { return exec_OpREMU(y, i, m); }, kREMU, {77, 79}));
  exec_WriteRd(x, cycle, x.konst(1), {r[0], r[1]}, ii, in.decoded, l + kWriteRd);
  return instruction_output(x, next_pc(x, ii, l + kNextPc), ii);
}

}  // namespace ornix::circuit::rv32im_v2::components
