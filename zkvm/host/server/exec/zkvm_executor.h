// The host side of one guest run: checks the program's ABI, builds its memory image and the
// table of named syscall handlers, and runs the program into a Session, handing every
// finished segment to a segment callback on the segment thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/syscall.h"
#include "common/error.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/profiler/profiler.h"
#include "zkvm/host/server/exec/segment_handle.h"
#include "zkvm/host/server/exec/session.h"

namespace ornix {

// Segment po2 of a run when the environment sets none, and the range a run accepts.
inline constexpr uint32_t DEFAULT_SEGMENT_PO2 = 20;
inline constexpr uint32_t MIN_SEGMENT_PO2 = 13;
inline constexpr uint32_t MAX_SEGMENT_PO2 = 31;

// The run parameters that follow from a segment po2.
struct SegmentLimits {
  uint32_t po2 = 0;
  uint32_t max_insn_cycles = 0;  // the most cycles one instruction can need
  uint32_t segment_limit = 0;    // 2^po2
  uint32_t segment_threshold = 0;
};
// A po2 outside 13..=31 is refused: below it no segment fits its own overhead, above it the
// budget does not fit 32 bits.
Result<SegmentLimits> segment_limits(uint32_t po2);

class ZkvmExecutor {
 public:
  // Decodes the program, checks its ABI (V1Compat, ^1.0.0) and builds its image; with a
  // profile path, the guest profiler joins the trace callbacks. On failure the environment is
  // released.
  static Result<std::unique_ptr<ZkvmExecutor>> create(ExecutorEnv env, std::span<const uint8_t> program);

  // The local instance: segment files in the environment's segment directory (a new temporary
  // one when it names none).
  Result<Session> run();
  // The dev-mode instance: segments are discarded.
  Result<Session> run_dev() { return run_with_callback(null_segment_callback()); }
  // One run from the current image with the given segment callback.
  Result<Session> run_with_callback(SegmentCallback callback);

  ExecutorEnv& env() { return env_; }
  // The program's image before the first run, the last run's final image after it.
  const MemoryImage& image() const { return image_; }
  rv32im::SyscallReply syscall_reply() const { return syscall_table_.syscall_result; }
  const rv32im::SyscallTable& syscall_table() const { return syscall_table_; }
  SessionSyscallState& syscall_state() const;
  // Present from construction with a profile path until the first run writes the profile.
  const std::shared_ptr<profiler::Profiler>& profiler() const { return profiler_; }

 private:
  ZkvmExecutor(ExecutorEnv env, MemoryImage image, std::shared_ptr<profiler::Profiler> profiler);

  ExecutorEnv env_;
  MemoryImage image_;
  std::shared_ptr<profiler::Profiler> profiler_;
  rv32im::SyscallTable syscall_table_;
};

}  // namespace ornix
