// SYS_ARGC, SYS_ARGV, SYS_GETENV, SYS_RANDOM, SYS_CYCLE_COUNT and the slice-I/O channels:
// what the guest learns of its host.
#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "circuit-rv32im/execute/host_read.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "zkvm/host/server/exec/guest_words.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {
namespace {

using rv32im::REG_A3;
using rv32im::REG_A4;
using rv32im::SyscallContext;
using rv32im::SyscallReply;

// Views the string's characters as bytes without copying; the span is valid only while the string
// is.
std::span<const uint8_t> text_bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The first bytes of `text` that fit in the buffer.
void copy_prefix(std::span<uint32_t> to_guest, const std::string& text) {
  // Each guest word holds 4 bytes, so a 10-byte text copied into a 2-word buffer gives its first 8
  // bytes.
  put_guest_bytes(to_guest, text_bytes(text).first(std::min(text.size(), 4 * to_guest.size())));
}

class SysArgc final : public rv32im::Syscall {
 public:
  explicit SysArgc(std::vector<std::string> args) : args_(std::move(args)) {}
  Result<SyscallReply> handle(std::string_view, SyscallContext&, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_argc call");
    // The count is returned in a 32-bit reply value, so a larger count is refused rather than
    // truncated.
    if (args_.size() > 0xFFFFFFFFull) return Error("out of range integral type conversion attempted");
    return SyscallReply{static_cast<uint32_t>(args_.size()), 0};
  }

 private:
  std::vector<std::string> args_;
};

class SysArgv final : public rv32im::Syscall {
 public:
  static constexpr size_t kMaxArg = 1023;
  explicit SysArgv(std::vector<std::string> args) : args_(std::move(args)) {}
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    // A3 holds the argument index.
    const uint32_t index = ctx.load_register(REG_A3);
    if (index >= args_.size())
      return Error("guest requested index " + std::to_string(index) + " from argv of len " +
                   std::to_string(args_.size()));
    const std::string& arg = args_[index];
    // The reply is the argument's full length, which may exceed what the buffer took; arguments
    // over 1023 bytes are refused after the copy.
    copy_prefix(to_guest, arg);
    if (arg.size() > kMaxArg) return Error("sys_argv failure: argv is too large");
    return SyscallReply{static_cast<uint32_t>(arg.size()), 0};
  }

 private:
  std::vector<std::string> args_;
};

class SysGetenv final : public rv32im::Syscall {
 public:
  static constexpr uint32_t kMaxName = 1024;
  static constexpr size_t kMaxValue = 1023;
  explicit SysGetenv(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    const uint32_t addr = ctx.load_register(REG_A3);
    const uint32_t len = ctx.load_register(REG_A4);
    // A3 and A4 give the name's address and length. At most kMaxName + 1 bytes are loaded, so a
    // 5000-byte name loads 1025 bytes and is refused below without the rest being read.
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, ctx.load_region(addr, std::min(len, kMaxName + 1)));
    const std::string name(bytes.begin(), bytes.end());
    // The UTF-8 check runs on the loaded bytes before the length check.
    ORNIX_TRY(rv32im::check_utf8(name));
    if (name.size() > kMaxName) return Error("sys_getenv failure: env var name is too large");
    auto it = vars_.find(name);
    // An unknown name is answered with 0xFFFFFFFF and no bytes, not with an error.
    if (it == vars_.end()) return SyscallReply{0xFFFFFFFF, 0};
    copy_prefix(to_guest, it->second);
    if (it->second.size() > kMaxValue) return Error("sys_getenv failure: value is too large");
    // As in SysArgv, the reply is the value's full length, and values over 1023 bytes are refused.
    return SyscallReply{static_cast<uint32_t>(it->second.size()), 0};
  }

 private:
  std::map<std::string, std::string> vars_;
};

class SysRandom final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext&, std::span<uint32_t> to_guest) override {
    // One generator per thread, seeded from the operating system's random source.
    thread_local std::mt19937 rng([] {
      std::random_device device;
      std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
      return std::mt19937(seed);
    }());
    // Every word of the buffer is filled, and the reply counts its bytes, e.g. 8 words give 32.
    for (uint32_t& w : to_guest) w = static_cast<uint32_t>(rng());
    return SyscallReply{static_cast<uint32_t>(4 * to_guest.size()), 0};
  }
};

class SysCycleCount final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_cycle_count call");
    const uint64_t c = ctx.get_cycle();
    // The 64-bit cycle count is split high word first, then low word.
    return SyscallReply{static_cast<uint32_t>(c >> 32), static_cast<uint32_t>(c)};
  }
};

// A channel's two phases: a request whose reply is kept, then deliveries of that reply.
class SliceIo final : public rv32im::Syscall {
 public:
  explicit SliceIo(SharedCell<SliceIoHandler> handler) : handler_(std::move(handler)) {}
  Result<SyscallReply> handle(std::string_view name, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    // While a reply is pending, each call delivers its next bytes and reads no registers. E.g. a
    // 10-byte reply into a 2-word buffer gives 8 bytes, then 2, after which the reply is dropped
    // and the next call is a new request.
    if (pending_) {
      const size_t n = std::min(4 * to_guest.size(), pending_->size() - pos_);
      put_guest_bytes(to_guest, std::span<const uint8_t>(pending_->data() + pos_, n));
      pos_ += n;
      // An empty reply is kept too, so the following call delivers 0 bytes and clears it.
      if (pos_ == pending_->size()) pending_.reset();
      return SyscallReply{static_cast<uint32_t>(n), 0};
    }
    const uint32_t addr = ctx.load_register(REG_A3);
    const uint32_t len = ctx.load_register(REG_A4);
    // Checked before the request is loaded, so an oversized length reads no guest memory.
    if (len > GUEST_BUFFER_LIMIT)
      return Error("slice I/O request of " + std::to_string(len) + " bytes is longer than the " +
                   std::to_string(GUEST_BUFFER_LIMIT) + " bytes allowed");
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> request, ctx.load_region(addr, len));
    // A request call must pass an empty buffer; the reply comes back on later calls.
    if (!to_guest.empty()) return Error("invalid sys_slice_io call");
    std::vector<uint8_t> reply;
    {
      // The handler is borrowed exclusively only for this call; a handler already borrowed
      // elsewhere goes to fatal.
      auto handler = handler_.borrow_mut();
      ORNIX_ASSIGN_OR_RETURN(reply, handler->handle_io(name, request));
    }
    // The reply length must fit in the 32-bit reply value.
    if (reply.size() > 0xFFFFFFFFull) return Error("slice I/O reply does not fit in 32 bits");
    const uint32_t r = static_cast<uint32_t>(reply.size());
    // pending_ and pos_ are set only after the handler succeeds, so a failed request leaves no
    // pending reply.
    pending_ = std::move(reply);
    pos_ = 0;
    return SyscallReply{r, 0};
  }

 private:
  SharedCell<SliceIoHandler> handler_;
  std::optional<std::vector<uint8_t>> pending_;
  size_t pos_ = 0;
};

}  // namespace

std::shared_ptr<rv32im::Syscall> make_sys_argc(std::vector<std::string> args) {
  return std::make_shared<SysArgc>(std::move(args));
}
std::shared_ptr<rv32im::Syscall> make_sys_argv(std::vector<std::string> args) {
  return std::make_shared<SysArgv>(std::move(args));
}
std::shared_ptr<rv32im::Syscall> make_sys_getenv(std::map<std::string, std::string> vars) {
  return std::make_shared<SysGetenv>(std::move(vars));
}
std::shared_ptr<rv32im::Syscall> make_sys_random() { return std::make_shared<SysRandom>(); }
std::shared_ptr<rv32im::Syscall> make_sys_cycle_count() { return std::make_shared<SysCycleCount>(); }
std::shared_ptr<rv32im::Syscall> make_slice_io(SharedCell<SliceIoHandler> handler) {
  return std::make_shared<SliceIo>(std::move(handler));
}

}  // namespace ornix
