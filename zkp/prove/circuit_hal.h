// What a circuit supplies to the generic prover beyond its tap table: the evaluation of its
// mixed constraint polynomial on every row of the extended domain (the check hook).
#pragma once

#include <array>
#include <cstddef>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/hal/cpu_buffer.h"

namespace ornix {

class CircuitHal {
 public:
  virtual ~CircuitHal() = default;

  // groups are the evaluated buffers of groups 0 (accum), 1 (code) and 2 (data): D = 4 * cycles
  // rows each, column-major. For every row i < D, with x_i = 3 * w_D^i and c_i the mixed
  // constraint value at row i, check[k * D + i] = component k of c_i / (x_i^cycles - 1).
  // mix and global are the driver's one-row buffers.
  virtual void eval_check(const CpuBuffer<Fp>& check, const std::array<const CpuBuffer<Fp>*, 3>& groups,
                          const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global, const FpExt& poly_mix,
                          size_t po2, size_t cycles) const = 0;
};

}  // namespace ornix
