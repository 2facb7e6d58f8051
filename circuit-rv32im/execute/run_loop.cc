#include "circuit-rv32im/execute/run_loop.h"

#include <bit>
#include <cstdlib>

#include "circuit-rv32im/execute/executor_step.h"
#include "common/fatal.h"

namespace ornix::rv32im {

ExecutorStep::ExecutorStep(Executor& executor)
    : x_(executor), mem_(executor.memory()), tracing_(executor.tracing()), cache_(kCacheSize, decode(0)) {
  refresh();
}

SegmentUpdate make_segment_update(Executor& x, std::map<uint32_t, PageRef> dirty_pages, uint32_t index,
                                  uint32_t segment_threshold, uint32_t po2) {
  SegmentUpdate u;
  if (const auto& base = x.work_nonce()) u.work_nonce = WkprNonce{base->log, base->job, index};
  u.read_record = std::move(x.read_record());
  x.read_record().clear();
  u.write_record = std::move(x.write_record());
  x.write_record().clear();
  u.dirty_pages = std::move(dirty_pages);
  const auto& touched = x.memory().touched_nodes();
  u.touched_nodes = std::set<uint32_t>(touched.begin(), touched.end());
  u.input_digest = x.input_digest();
  u.index = index;
  u.output_digest = x.output_digest();
  u.user_cycles = static_cast<uint32_t>(x.segment_user_cycles());
  u.paging_cycles = static_cast<uint32_t>(x.memory().paging_cycles());
  u.segment_threshold = segment_threshold;
  u.po2 = po2;
  u.terminate_state = x.terminate_state();
  return u;
}

Status dump_segment_on_error(Executor& x, SegmentSender sender, SegmentWorker& worker, uint64_t po2,
                             uint32_t segment_threshold, uint32_t segment_counter) {
  const char* path = std::getenv("ORNIX_DUMP_PATH");
  if (path == nullptr) {
    sender.close();  // the thread runs on with what it has and is joined by its owner
    return {};
  }
  SegmentUpdate u = make_segment_update(x, x.memory().commit(), segment_counter, segment_threshold,
                                        static_cast<uint32_t>(po2));
  u.dump_path = std::string(path);
  (void)sender.send(std::move(u));  // an ended thread drops it
  sender.close();  // closed before the wait, so a thread that reads on cannot block it
  SegmentWorker::Outcome outcome = worker.join();
  if (outcome.panicked) fatal("segment thread panicked while writing the dump");
  return std::move(outcome.status);
}

namespace {

// A segment of t cycles fits the smallest power of two at least t.
uint32_t po2_for(uint64_t t) { return static_cast<uint32_t>(std::bit_width(t - 1)); }

}  // namespace

uint32_t last_segment_po2(uint64_t estimate) {
  // The trace also holds the root-store cycle after the page-out, which the overhead does not
  // count; without it a last segment whose estimate is exactly a power of two would not fit.
  // Split segments keep the slack of the largest instruction below their size.
  return po2_for(estimate + 1);
}

// The loop itself; a friend of Executor.
class ExecutorRunLoop {
 public:
  static Status run(Executor& x, SegmentWorker& worker, SegmentWorker::Body body, const RunParams& p,
                    uint32_t& segment_counter) {
    auto channel = SegmentChannel::create();
    auto& sender = channel.first;
    worker.start(std::move(body), std::move(channel.second));
    PagedMemory& mem = x.memory();
    ExecutorStep step(x);
    const uint64_t threshold = p.segment_threshold;
    const uint64_t limit = p.segment_limit;
    const uint64_t session_limit = p.session_limit.value_or(UINT64_MAX);
    const bool has_session_limit = p.session_limit.has_value();

    // Sends one update; on failure the segment thread's error.
    auto send = [&](SegmentUpdate u) -> Status {
      if (!sender.send(std::move(u))) return {};
      SegmentWorker::Outcome outcome = worker.join();
      if (outcome.panicked) fatal("segment thread panicked");
      if (outcome.status.ok()) fatal("segment thread stopped receiving but returned success");
      return std::move(outcome.status);
    };

    for (;;) {
      if (x.terminate_state_) break;
      if (has_session_limit && x.run_user_cycles_ >= session_limit)
        return Error("Session limit exceeded: " + std::to_string(x.run_user_cycles_) +
                     " >= " + std::to_string(session_limit));
      // The cycle estimate is summed in 64 bits: an accelerator's cost cannot wrap it.
      const uint64_t t = mem.paging_cycles() + x.segment_user_cycles_ + SEGMENT_OVERHEAD_CYCLES;
      if (t > threshold) [[unlikely]] {
        if (t >= limit)
          return Error("segment limit (" + std::to_string(p.segment_limit) +
                       ") too small for instruction at pc: " + hex_addr(x.pc_));
        ORNIX_TRY(x.suspend());
        std::map<uint32_t, PageRef> pages = mem.commit();
        SegmentUpdate u = make_segment_update(x, std::move(pages), segment_counter, p.segment_threshold,
                                              static_cast<uint32_t>(p.po2));
        const uint64_t used = uint64_t(u.user_cycles) + u.paging_cycles;
        ORNIX_TRY(send(std::move(u)));
        if (segment_counter == UINT32_MAX) return Error("segment_counter overflow");
        ++segment_counter;
        const uint64_t size = uint64_t(1) << (p.po2 & 63);
        x.totals_.total += size;
        x.totals_.paging += mem.paging_cycles();
        x.totals_.reserved += size - used;
        x.segment_user_cycles_ = 0;
        mem.reset();
        ORNIX_TRY(x.resume());
        step.refresh();
      }
      if (!step.step()) [[unlikely]] {
        Error err = step.take_error();
        Status dump = dump_segment_on_error(x, std::move(sender), worker, p.po2, p.segment_threshold,
                                            segment_counter);
        if (!dump.ok()) {
          // The dump's failure comes first, the step's error is its cause.
          Error outer = std::move(dump).error();
          Error combined(err.message());
          for (const std::string& c : err.context()) combined.with_context(c);
          combined.with_context(outer.to_string());
          return combined;
        }
        return err;
      }
    }

    ORNIX_TRY(x.suspend());
    const uint32_t po2 = last_segment_po2(mem.paging_cycles() + x.segment_user_cycles_ + SEGMENT_OVERHEAD_CYCLES);
    std::map<uint32_t, PageRef> pages = mem.commit();
    SegmentUpdate u = make_segment_update(x, std::move(pages), segment_counter, 0, po2);
    const uint64_t used = uint64_t(u.user_cycles) + u.paging_cycles;
    ORNIX_TRY(send(std::move(u)));
    const uint64_t size = uint64_t(1) << po2;
    x.totals_.total += size;
    x.totals_.paging += mem.paging_cycles();
    x.totals_.reserved += size - used;
    sender.close();
    SegmentWorker::Outcome outcome = worker.join();
    if (outcome.panicked) fatal("segment thread panicked");
    return std::move(outcome.status);
  }
};

Status run_executor(Executor& executor, SegmentWorker& worker, SegmentWorker::Body body,
                    const RunParams& params, uint32_t& segment_counter) {
  return ExecutorRunLoop::run(executor, worker, std::move(body), params, segment_counter);
}

}  // namespace ornix::rv32im
