// What the segment thread of a run does with each finished segment: advances its full image
// by the segment's dirty pages, cuts out the partial image, builds the Segment (with the
// run's output for the segment that ends the guest) and hands it to the segment callback.
#pragma once

#include <memory>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/segment_update.h"
#include "common/error.h"
#include "core/digest.h"
#include "zkvm/host/server/exec/posix_io.h"
#include "zkvm/host/server/exec/segment_handle.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {

struct SegmentWorkerResult {
  Digest start_image_id;
  Digest final_image_id;
  MemoryImage final_image;
};

struct SegmentWorkerInputs {
  SharedJournal journal;
  std::shared_ptr<UsedAssumptions> used_assumptions;
  SegmentCallback callback;
  std::vector<std::unique_ptr<SegmentHandle>>* handles = nullptr;  // appended in segment order
  MemoryImage start_image;  // digests up to date
};

// Receives updates until the channel closes or a dump update has been written; on success
// `result` holds the image ids and the final image.
Status run_segment_worker(rv32im::SegmentReceiver& receiver, SegmentWorkerInputs& inputs,
                          SegmentWorkerResult& result);

// The Segment of one update, with the full image advanced past it.
Segment segment_from_update(rv32im::SegmentUpdate update, MemoryImage& full_image);

}  // namespace ornix
