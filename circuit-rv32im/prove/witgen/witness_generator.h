// The host side of one segment's witness: `Rv32imProver::preflight` re-runs the segment and
// returns a `WitnessGenerator` with the global cells the host knows before proving and the
// `Injector` of data cells that the accelerator cycles (and five cells of every cycle) take
// from their preflight records. The witness kernel then completes both buffers; where it
// stores into an injected cell it must store the same value (write-once cells).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "circuit-rv32im/prove/witgen/preflight_segment.h"
#include "circuit-rv32im/prove/witgen/preflight_trace.h"
#include "common/error.h"
#include "core/fp.h"

namespace ornix::rv32im {

// The global cells (one row of 90) that the host fills before the kernel runs.
namespace global_cell {
inline constexpr uint32_t COUNT = 90;
inline constexpr uint32_t INPUT_DIGEST = 0;    // 16 half-words, low half first
inline constexpr uint32_t IS_TERMINATE = 16;   // 1 when the segment has a terminate state
inline constexpr uint32_t NONCE = 33;          // 16 half-words of the eight nonce words
inline constexpr uint32_t RANDOM = 49;         // the four random elements of the preflight
inline constexpr uint32_t STOP_CYCLE = 53;
inline constexpr uint32_t PRE_ROOT = 54;       // 16 half-words of the pre-state root
inline constexpr uint32_t POST_ROOT = 70;      // 16 half-words, written by the store-root cycle
}  // namespace global_cell

// Data columns the injector writes.
namespace injected_column {
inline constexpr uint32_t CYCLE = 0;
inline constexpr uint32_t PC_LOW = 14;
inline constexpr uint32_t PC_HIGH = 15;
inline constexpr uint32_t NEXT_STATE = 16;
inline constexpr uint32_t MODE = 17;
inline constexpr uint32_t ACCEL = 29;            // first payload column of an accelerator cycle
inline constexpr uint32_t ACCEL_NEXT_STATE = 35;  // Poseidon2 and SHA-256: the record's next state
inline constexpr uint32_t ECALL = 89;            // word address, byte offset, length of a host read
inline constexpr uint32_t COMMON_PAIRS = 5;      // pairs every cycle contributes
}  // namespace injected_column

// (cell index, value) pairs in groups; cell (row, col) of a column-major buffer of `rows`
// rows is col * rows + row. Group g holds the pairs from offsets[g] to offsets[g + 1].
struct Injector {
  std::vector<uint32_t> index;
  std::vector<Fp> values;
  std::vector<uint32_t> offsets{0};
  uint64_t rows = 0;

  void set(uint32_t row, uint32_t col, Fp value) {
    index.push_back(static_cast<uint32_t>(uint64_t{col} * rows + row));
    values.push_back(value);
  }
  void end_group() { offsets.push_back(static_cast<uint32_t>(index.size())); }
};

struct WitnessGenerator {
  std::array<Fp, global_cell::COUNT> globals{};  // 0xFFFFFFFF where the kernel fills the cell
  Injector injector;
  PreflightResult trace;
  uint64_t rows = 0;
  uint32_t po2 = 0;
};

// The global cells of a segment whose preflight drew `random_words`.
std::array<Fp, global_cell::COUNT> build_global_vec(const PreflightSegment& segment,
                                                    const std::array<Fp, 4>& random_words);
// The injector of a preflight result over a buffer of `rows` rows: one group per cycle with
// its accelerator record (every cycle has one).
Injector build_injector(const PreflightResult& result, uint64_t rows);

// One field element drawn uniformly from the calling thread's generator, seeded by the
// operating system.
Fp random_fp();

// The RV32IM prover's host side. The segment proving driver turns the generator into a seal.
class Rv32imProver {
 public:
  // Four random elements, the segment's preflight, the global cells and the injector.
  // Errors of the preflight are returned unchanged; a trace longer than 2^po2 is fatal.
  Result<WitnessGenerator> preflight(const PreflightSegment& segment) const;
  // The same with the random elements given (tests and benchmarks).
  Result<WitnessGenerator> preflight_with(const PreflightSegment& segment,
                                          const std::array<Fp, 4>& random_words) const;
};

}  // namespace ornix::rv32im
