// The Keccak witness of a batch: preflight, the global, code and data buffers, the scatter of
// the preflight into data columns 0..931, the witness entry and the zeroize of unset cells.
// Each step is a profiling range of its own.
#pragma once

#include <cstdint>
#include <span>

#include "common/error.h"
#include "circuit-keccak/prove/preflight.h"
#include "zkp/hal/cpu_hal.h"

namespace ornix::circuit::keccak {

struct KeccakWitness {
  CpuBuffer<Fp> global;  // 17 cells: 16 claim-digest halves, 2^po2
  CpuBuffer<Fp> code;    // 2^po2 rows x 1 column, all zero: the circuit has no code rows
  CpuBuffer<Fp> data;    // 2^po2 rows x 1096 columns, column-major
  uint32_t po2 = 0;
};

// The witness entry's order of cycles: 0 parallel, 1 ascending, 2 descending.
enum class WitgenMode : uint32_t { parallel = 0, ascending = 1, descending = 2 };

// Refuses a batch the circuit cannot prove (check_keccak_batch) before any buffer exists; a
// failure of the witness steps is their text, unchanged.
Result<KeccakWitness> keccak_witness(CpuHal& hal, std::span<const KeccakLanes> states, uint32_t po2,
                                     WitgenMode mode = WitgenMode::parallel);

// The steps that make it up, for the prove driver and the tests.
void scatter_preflight(const KeccakPreflight& preflight, Fp* data, size_t rows);
Status run_witgen(WitgenMode mode, const KeccakPreflight& preflight, Fp* global, Fp* data, size_t rows);

}  // namespace ornix::circuit::keccak
