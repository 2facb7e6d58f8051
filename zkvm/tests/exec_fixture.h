// Helpers of the execution tests: an executor over a small image with the session's syscall
// table, for calling handlers with chosen registers and guest memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/syscall.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/posix_io.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix::exec_testing {

// A writer that keeps what it is given.
class CaptureWriter final : public GuestWriter {
 public:
  Result<size_t> write(std::span<const uint8_t> bytes) override {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }
  Status flush() override { return {}; }
  std::vector<uint8_t> data;
};

inline std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

class SyscallHarness {
 public:
  // The table is built from `env`; the machine has only its register page.
  explicit SyscallHarness(ExecutorEnv env) : env_(std::move(env)), table_(build_syscall_table(env_)) {
    MemoryImage image;
    image.set_page(rv32im::REGISTER_PAGE, PageRef::zeroed());
    image.update_digests();
    executor_ = std::make_unique<rv32im::Executor>(std::move(image), &table_, std::nullopt,
                                                   rv32im::TraceCallbacks{}, std::nullopt);
  }
  static ExecutorEnv default_env() { return default_executor_env(); }

  ExecutorEnv& env() { return env_; }
  rv32im::Executor& executor() { return *executor_; }
  rv32im::SyscallTable& table() { return table_; }
  SessionSyscallState& state() { return *static_cast<SessionSyscallState*>(table_.state()); }

  void set_reg(uint32_t r, uint32_t v) { executor_->memory().user_regs()[r] = v; }
  void set_args(uint32_t a3, uint32_t a4 = 0, uint32_t a5 = 0) {
    set_reg(rv32im::REG_A3, a3);
    set_reg(rv32im::REG_A4, a4);
    set_reg(rv32im::REG_A5, a5);
  }
  // Guest bytes at a byte address (below the register page).
  void poke(uint32_t addr, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint32_t a = addr + uint32_t(i);
      uint32_t w = executor_->peek_word(a / 4).value();
      const uint32_t shift = 8 * (a % 4);
      w = (w & ~(0xFFu << shift)) | uint32_t{bytes[i]} << shift;
      (void)executor_->store_word(a / 4, w);
    }
  }

  // Calls the handler of `name` with a to-guest buffer of `words` words.
  Result<rv32im::SyscallReply> call(std::string_view name, size_t words = 0) {
    buffer.assign(words, 0);
    return table_.call_syscall(name, *executor_, buffer);
  }
  std::vector<uint8_t> buffer_bytes(size_t n) const {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(buffer[i / 4] >> (8 * (i % 4)));
    return out;
  }

  // Installs a capturing writer on a descriptor and returns it.
  CaptureWriter* capture(uint32_t fd) {
    auto writer = std::make_unique<CaptureWriter>();
    CaptureWriter* raw = writer.get();
    env_.posix_io.borrow_mut()->write_fds.insert_or_assign(fd, SharedCell<GuestWriter>::from(std::move(writer)));
    return raw;
  }

  std::vector<uint32_t> buffer;

 private:
  ExecutorEnv env_;
  rv32im::SyscallTable table_;
  std::unique_ptr<rv32im::Executor> executor_;
};

}  // namespace ornix::exec_testing
