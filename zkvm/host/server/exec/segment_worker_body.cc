/*
 * Turns the run's segment updates into stored segments on one thread. Each update advances a
 * single full MemoryImage, so updates must arrive in order, and each claim's pre-digest is the
 * image as the previous update left it. The segment that terminates the guest with a non-zero
 * output digest also carries the journal and the used assumptions, copied under the mutexes the
 * syscall handlers share. Each built segment is handed to the callback and its handle appended; a
 * dump update is written to disk instead and ends the loop.
 */
#include "zkvm/host/server/exec/segment_worker_body.h"

#include "circuit-rv32im/execute/paged_memory.h"

namespace ornix {

Segment segment_from_update(rv32im::SegmentUpdate u, MemoryImage& full) {
  Segment g;
  // The pre-digest is read before any page of this update is applied.
  g.claim.pre_digest = full.image_id();
  // Taken before the pages are applied: the memory as the segment found it.
  g.partial_image = rv32im::compute_partial_image(full, u.touched_nodes);
  std::vector<std::pair<uint32_t, PageRef>> pages(u.dirty_pages.begin(), u.dirty_pages.end());
  full.set_pages(std::move(pages));
  // set_pages leaves the digests stale; they are recomputed here so image_id reflects the new
  // pages.
  full.update_digests();
  g.claim.post_digest = full.image_id();
  g.claim.input_digest = u.input_digest;
  g.claim.output_digest = u.output_digest;
  g.claim.terminate_state = u.terminate_state;
  g.read_record = std::move(u.read_record);
  g.write_record = std::move(u.write_record);
  g.user_cycles = u.user_cycles;
  g.paging_cycles = u.paging_cycles;
  g.segment_threshold = u.segment_threshold;
  g.po2 = u.po2;
  g.index = u.index;
  g.work_nonce = u.work_nonce;
  return g;
}

namespace {

// The run's output, for a segment that ends the guest with a non-zero output digest.
std::optional<Output> segment_output(const SegmentClaim& claim, SegmentWorkerInputs& in) {
  // Segments that do not terminate, or that terminate without an output digest or with the zero
  // digest, carry no output.
  if (!claim.terminate_state || !claim.output_digest || *claim.output_digest == Digest::zero())
    return std::nullopt;
  std::vector<uint8_t> journal;
  {
    std::lock_guard lock(in.journal->mu);
    // The journal is copied, not moved, because the handlers still share it.
    journal = in.journal->bytes;
  }
  Assumptions assumptions;
  {
    std::lock_guard lock(in.used_assumptions->mu);
    for (const AssumptionUsage& u : in.used_assumptions->list)
      assumptions.entries.push_back(MaybePruned<Assumption>::from_value(u.assumption));
  }
  return Output{MaybePruned<std::vector<uint8_t>>::from_value(std::move(journal)),
                MaybePruned<Assumptions>::from_value(std::move(assumptions))};
}

}  // namespace

Status run_segment_worker(rv32im::SegmentReceiver& receiver, SegmentWorkerInputs& in,
                          SegmentWorkerResult& result) {
  MemoryImage& full = in.start_image;
  // Taken before the first update changes the image.
  const Digest start_id = full.image_id();
  while (std::optional<rv32im::SegmentUpdate> update = receiver.recv()) {
    // The dump path is moved out before the update itself is moved into segment_from_update.
    std::optional<std::string> dump_path = std::move(update->dump_path);
    Segment segment = segment_from_update(std::move(*update), full);
    if (dump_path) {
      ORNIX_TRY(write_file_bytes(*dump_path, encode_segment_varint(segment)));
      // After a dump, no further update is received and no handle is made for the dumped segment.
      break;
    }
    SessionSegment s;
    s.index = static_cast<uint32_t>(segment.index);
    s.output = segment_output(segment.claim, in);
    s.segment = std::move(segment);
    // A callback error returns at once, leaving result untouched and the handles made so far in
    // place.
    ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<SegmentHandle> handle, in.callback(std::move(s)));
    in.handles->push_back(std::move(handle));
  }
  result.start_image_id = start_id;
  result.final_image_id = full.image_id();
  // The final image is moved out, so in.start_image is left moved-from.
  result.final_image = std::move(full);
  return {};
}

}  // namespace ornix
