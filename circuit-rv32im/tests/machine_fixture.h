// Helpers of the emulator tests: instruction encoders, small memory images and an
// executor over them, and a trace callback that records what it sees.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/executor_step.h"
#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/run_loop.h"
#include "circuit-rv32im/execute/trace.h"

namespace ornix::rv32im::testing {

// ---- encoders of the base formats
inline uint32_t enc_r(uint32_t f7, uint32_t rs2, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return f7 << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
inline uint32_t enc_i(int32_t imm, uint32_t rs1, uint32_t f3, uint32_t rd, uint32_t op) {
  return (uint32_t(imm) & 0xFFF) << 20 | rs1 << 15 | f3 << 12 | rd << 7 | op;
}
inline uint32_t enc_s(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 5) & 0x7F) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 | (u & 0x1F) << 7 | 0x23;
}
inline uint32_t enc_b(int32_t imm, uint32_t rs2, uint32_t rs1, uint32_t f3) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 12) & 1) << 31 | ((u >> 5) & 0x3F) << 25 | rs2 << 20 | rs1 << 15 | f3 << 12 |
         ((u >> 1) & 0xF) << 8 | ((u >> 11) & 1) << 7 | 0x63;
}
inline uint32_t enc_u(uint32_t imm20, uint32_t rd, uint32_t op) { return imm20 << 12 | rd << 7 | op; }
inline uint32_t enc_j(int32_t imm, uint32_t rd) {
  const uint32_t u = uint32_t(imm);
  return ((u >> 20) & 1) << 31 | ((u >> 1) & 0x3FF) << 21 | ((u >> 11) & 1) << 20 |
         ((u >> 12) & 0xFF) << 12 | rd << 7 | 0x6F;
}
inline uint32_t addi(uint32_t rd, uint32_t rs1, int32_t imm) { return enc_i(imm, rs1, 0, rd, 0x13); }
inline constexpr uint32_t kEcall = 0x00000073;
inline constexpr uint32_t kEbreak = 0x00100073;
inline constexpr uint32_t kMret = 0x30200073;

// Guest words by byte address, turned into a memory image.
class ImageBuilder {
 public:
  ImageBuilder& word(uint32_t addr, uint32_t value) {
    words_[addr & ~3u] = value;
    return *this;
  }
  ImageBuilder& words(uint32_t addr, const std::vector<uint32_t>& values) {
    for (size_t i = 0; i < values.size(); ++i) word(addr + 4 * uint32_t(i), values[i]);
    return *this;
  }
  // Segment start at pc in the given mode.
  ImageBuilder& start(uint32_t pc, uint32_t mode) {
    return word(SUSPEND_PC_ADDR, pc).word(SUSPEND_MODE_ADDR, mode);
  }
  MemoryImage build() const;

 private:
  std::map<uint32_t, uint32_t> words_;
};

// Records every event; can fail on one chosen event.
class RecordingCallback : public TraceCallback {
 public:
  Status on_trace_event(const TraceEvent& event) override {
    events.push_back(event);
    if (fail_when && fail_when(event)) return Error("callback refused");
    return {};
  }
  std::vector<TraceEvent> events;
  std::function<bool(const TraceEvent&)> fail_when;
};

// An executor over a built image with its first segment begun, stepped by hand.
struct TestMachine {
  explicit TestMachine(const ImageBuilder& image, TraceCallbacks callbacks = {},
                       std::optional<Digest> input = std::nullopt, SyscallHost* syscalls = nullptr);
  // Runs `n` steps; stops at the first failure and returns it.
  Status steps(int n);
  Status step() { return steps(1); }
  uint32_t& user(uint32_t i) { return x->memory().user_regs()[i]; }
  uint32_t& machine(uint32_t i) { return x->memory().machine_regs()[i]; }
  uint32_t peek(uint32_t byte_addr) { return x->peek_word(byte_addr / 4).value(); }
  uint64_t paging() const { return x->memory().paging_cycles(); }

  std::unique_ptr<Executor> x;
  std::unique_ptr<ExecutorStep> stepper;
};

// A test guest built from guest/<name>.S: its words, started at the kernel entry in
// machine mode. Empty when the guests were not built (no clang or ld.lld).
std::optional<ImageBuilder> load_guest(const std::string& name);

// The loop parameters of a segment po2, as a run derives them.
RunParams run_params(uint32_t po2, std::optional<uint64_t> session_limit = std::nullopt);

// A whole run whose segment thread only collects the updates.
struct GuestRun {
  Status status;
  std::vector<SegmentUpdate> updates;
  uint32_t segment_counter = 0;
  std::unique_ptr<Executor> x;
};
GuestRun run_guest(const ImageBuilder& image, const RunParams& params, TraceCallbacks callbacks = {});

}  // namespace ornix::rv32im::testing
