// The segmenting run loop: steps the executor until the guest terminates, cuts
// the run into segments by a cycle budget and hands each finished segment to
// the segment thread.
#pragma once

#include <cstdint>
#include <optional>

#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/segment_update.h"
#include "circuit-rv32im/execute/segment_worker.h"
#include "common/error.h"

namespace ornix::rv32im {

// The cycles a segment needs beyond its user and paging cycles.
inline constexpr uint32_t SEGMENT_OVERHEAD_CYCLES = 4113;

// The po2 of the last segment of a run, from its estimate (paging + user cycles + overhead):
// the smallest power of two that holds the estimate plus the root-store cycle.
uint32_t last_segment_po2(uint64_t estimate);

struct RunParams {
  std::optional<uint64_t> session_limit;  // user cycles of the whole run
  uint32_t segment_threshold = 0;         // segment_limit minus the largest instruction's cycles
  uint32_t segment_limit = 0;             // 2^po2
  uint64_t po2 = 0;
};

// Runs `executor`, whose first segment the caller has begun (PagedMemory::reset,
// then Executor::resume), to the guest's end. `body` runs on a thread that
// `worker` holds; its result is the run's result. On an error exit that gives
// the thread up, the thread is joined when `worker` goes out of scope.
Status run_executor(Executor& executor, SegmentWorker& worker, SegmentWorker::Body body,
                    const RunParams& params, uint32_t& segment_counter);

// The error path of an instruction step: with ORNIX_DUMP_PATH set, commits the
// failing segment and sends it with that path, then joins the segment thread and
// returns its error; unset, gives the thread up. The channel is closed in both cases.
Status dump_segment_on_error(Executor& executor, SegmentSender sender, SegmentWorker& worker,
                             uint64_t po2, uint32_t segment_threshold, uint32_t segment_counter);

// Builds the update of the executor's current segment after its commit.
SegmentUpdate make_segment_update(Executor& executor, std::map<uint32_t, PageRef> dirty_pages,
                                  uint32_t index, uint32_t segment_threshold, uint32_t po2);

}  // namespace ornix::rv32im
