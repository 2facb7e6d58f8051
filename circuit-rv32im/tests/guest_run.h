// Running a guest on the executor into segments, cut the way the segment thread cuts them
// (partial image before the segment, digests before and after), and the minimal syscall
// table of the built-in guest. Free of the test framework, so that benchmarks use it too.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/run_loop.h"
#include "circuit-rv32im/execute/segment_worker.h"
#include "circuit-rv32im/execute/syscall.h"
#include "circuit-rv32im/prove/witgen/preflight_segment.h"
#include "core/digest.h"

namespace ornix::rv32im::testing {

// One segment as the executor produced it, with what the checks compare against.
struct ExecutedSegment {
  PreflightSegment segment;
  Digest post_digest{};
  uint32_t user_cycles = 0;
  uint32_t paging_cycles = 0;
};

struct ExecutedRun {
  Status status;
  std::vector<ExecutedSegment> segments;
};

inline RunParams params_for_po2(uint32_t po2) {
  RunParams p;
  p.po2 = po2;
  p.segment_limit = 1u << po2;
  p.segment_threshold = p.segment_limit - (po2 >= 15 ? 25000 : 2000);
  return p;
}

// Runs `image` from its suspend slots to the guest's end at segment po2 `po2`.
inline ExecutedRun execute_segments(const MemoryImage& image, uint32_t po2, SyscallHost* syscalls = nullptr,
                                    std::optional<Digest> input = std::nullopt,
                                    std::optional<WorkNonceBase> nonce = std::nullopt) {
  ExecutedRun run;
  Executor x(MemoryImage(image), syscalls, input, {}, nonce);
  x.memory().reset();
  run.status = x.resume();
  if (!run.status.ok()) return run;
  MemoryImage full = image;
  std::vector<ExecutedSegment>* out = &run.segments;
  SegmentWorker worker;
  uint32_t counter = 0;
  run.status = run_executor(
      x, worker,
      [&full, out](SegmentReceiver& rx) -> Status {
        while (std::optional<SegmentUpdate> u = rx.recv()) {
          ExecutedSegment s;
          s.segment.pre_digest = full.image_id();
          s.segment.partial_image = compute_partial_image(full, u->touched_nodes);
          for (auto& [p, page] : u->dirty_pages) full.set_page(p, page);
          full.update_digests();
          s.post_digest = full.image_id();
          s.segment.po2 = u->po2;
          s.segment.input_digest = u->input_digest;
          s.segment.terminate_state = u->terminate_state;
          s.segment.stop_cycle = u->segment_threshold;
          s.segment.cycle_limit = u->user_cycles;
          s.segment.work_nonce = u->work_nonce;
          s.segment.read_record = std::move(u->read_record);
          s.segment.write_record = std::move(u->write_record);
          s.user_cycles = u->user_cycles;
          s.paging_cycles = u->paging_cycles;
          out->push_back(std::move(s));
        }
        return {};
      },
      params_for_po2(po2), counter);
  return run;
}

// What the built-in guest reads: the length, one word per byte, then the 32 digest bytes as words.
inline std::vector<uint8_t> guest_stdin(const std::vector<uint8_t>& bytes, const Digest& digest) {
  std::vector<uint8_t> out;
  auto word = [&](uint32_t w) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(w >> (8 * k)));
  };
  word(static_cast<uint32_t>(bytes.size()));
  for (uint8_t b : bytes) word(b);
  for (uint8_t b : digest.bytes()) word(b);
  return out;
}

// SYS_READ of descriptor 0, SYS_WRITE and SYS_PANIC: what the built-in guest calls.
class GuestIo {
 public:
  explicit GuestIo(std::vector<uint8_t> stdin_bytes) : state_(std::make_shared<State>()) {
    state_->in = std::move(stdin_bytes);
    const std::string ns = "ornix_zkvm_platform::syscall::nr::";
    table.add(ns + "SYS_READ", std::make_shared<Read>(state_));
    table.add(ns + "SYS_WRITE", std::make_shared<Write>(state_));
    table.add(ns + "SYS_PANIC", std::make_shared<Panic>());
  }
  const std::vector<uint8_t>& journal() const { return state_->journal; }
  SyscallTable table;

 private:
  struct State {
    std::vector<uint8_t> in;
    size_t pos = 0;
    std::vector<uint8_t> journal;
  };
  struct Read final : Syscall {
    explicit Read(std::shared_ptr<State> s) : s(std::move(s)) {}
    Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
      if (ctx.load_register(REG_A3) != 0) return Error("Bad read file descriptor");
      uint32_t n = 0;
      for (uint32_t& w : to_guest)
        for (int k = 0; k < 4 && s->pos < s->in.size(); ++k, ++n) w |= uint32_t(s->in[s->pos++]) << (8 * k);
      return SyscallReply{n, 0};
    }
    std::shared_ptr<State> s;
  };
  struct Write final : Syscall {
    explicit Write(std::shared_ptr<State> s) : s(std::move(s)) {}
    Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t>) override {
      ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes,
                             ctx.load_region(ctx.load_register(REG_A4), ctx.load_register(REG_A5)));
      if (ctx.load_register(REG_A3) == 3) s->journal.insert(s->journal.end(), bytes.begin(), bytes.end());
      return SyscallReply{};
    }
    std::shared_ptr<State> s;
  };
  struct Panic final : Syscall {
    Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t>) override {
      ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes,
                             ctx.load_region(ctx.load_register(REG_A3), ctx.load_register(REG_A4)));
      return Error("Guest panicked: " + std::string(bytes.begin(), bytes.end()));
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace ornix::rv32im::testing
