// What the preflight reads of a stored segment. The session layer's segment record carries
// these fields; the preflight changes none of them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "binfmt/memory_image.h"
#include "binfmt/wkpr_nonce.h"
#include "circuit-rv32im/execute/machine.h"
#include "core/digest.h"

namespace ornix::rv32im {

// The segment po2 values the preflight accepts: the lookup-table and stop cycles alone take
// 4,113 rows, and the prover's four-fold extension must stay within the field's two-adicity.
inline constexpr uint32_t MIN_SEGMENT_PO2 = 13;
inline constexpr uint32_t MAX_SEGMENT_PO2 = 24;

struct PreflightSegment {
  uint32_t po2 = 0;             // the trace has 2^po2 cycles
  MemoryImage partial_image;    // the pages and digests the segment touched, as it began
  Digest pre_digest{};          // image id before the segment
  Digest input_digest{};        // written to the input words at resume
  std::optional<TerminateState> terminate_state;  // only its presence is read
  uint32_t stop_cycle = 0;      // without a terminate state: the least trace length
  uint32_t cycle_limit = 0;     // counted cycles the run replays before it suspends
  std::optional<WkprNonce> work_nonce;
  std::vector<std::vector<uint8_t>> read_record;  // one entry per host read, in order
  std::vector<uint32_t> write_record;             // one count per host write, in order
};

}  // namespace ornix::rv32im
