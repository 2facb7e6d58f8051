// The recursion circuit as the STARK prover and verifier see it: its tag, its 32 outputs,
// 20 mix values, register groups (accum 12, code 23, data 128 columns), and its constraint
// polynomial, derived from the row kernels themselves run in constraint mode: the row's
// execution, its memory verification, the accumulation ratios (no terms), the accumulation
// columns, and the selector and digit checks.
#pragma once

#include <array>
#include <cstddef>

#include "circuit-recursion/kernels/accum_rows.h"
#include "circuit-recursion/kernels/constraint_exec.h"
#include "circuit-recursion/kernels/selector_checks.h"
#include "circuit-recursion/kernels/step_exec.h"
#include "circuit-recursion/kernels/verify_mem.h"
#include "circuit-recursion/kernels/witness_exec.h"
#include "zkp/verify/protocol_info.h"

namespace ornix::recursion {

inline constexpr size_t kMixSize = 20;
inline constexpr char kRecursionCircuitTag[] = "RECURSION:rev1v1";

struct RecursionCircuit {
  ProtocolInfo tag() const { return ProtocolInfo(kRecursionCircuitTag); }
  size_t output_count() const { return kGlobalCount; }
  size_t mix_size() const { return kMixSize; }
  std::array<size_t, 3> group_widths() const { return {kAccumColumns, kCodeSize, kDataColumns}; }

  template <typename C>
  typename C::Mix constraints(C& c) const {
    ConstraintExec<C> x(c);
    exec_row(x);
    verify_mem_row(x);
    compute_accum_row(x);
    accum_row(x);
    selector_checks(x);
    return x.result();
  }
};

}  // namespace ornix::recursion
