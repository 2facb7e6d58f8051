// SYS_READ, SYS_WRITE, SYS_LOG, SYS_PANIC and SYS_PIPE: the guest's descriptors.
#include <algorithm>
#include <array>
#include <string>

#include "circuit-rv32im/execute/host_read.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "zkvm/host/server/exec/guest_words.h"
#include "zkvm/host/server/exec/syscall_state.h"

namespace ornix {
namespace {

using rv32im::REG_A3;
using rv32im::REG_A4;
using rv32im::REG_A5;
using rv32im::SyscallContext;
using rv32im::SyscallReply;

// Fills `buf` from the reader until it is full or a read returns 0; the bytes read.
Result<size_t> read_fully(GuestReader& reader, std::span<uint8_t> buf) {
  // A reader that delivers in small pieces is read again and again until the span is full or a
  // read reports 0.
  size_t got = 0;
  while (got < buf.size()) {
    ORNIX_ASSIGN_OR_RETURN(size_t n, reader.read(buf.subspan(got)));
    if (n == 0) break;
    // Clamped to the space left, so a reader that reports more than it was given cannot push got
    // past buf.size().
    got += std::min(n, buf.size() - got);
  }
  return got;
}

// Copies the guest range behind `reader` to the writer in pieces of at most 8 KiB.
Status copy_to_writer(rv32im::GuestMemoryReader& reader, GuestWriter& writer) {
  // One stack buffer is reused each round. The copy ends when the guest reader reports 0; a writer
  // error stops it, and the earlier pieces stay written.
  std::array<uint8_t, 8192> piece;
  for (;;) {
    ORNIX_ASSIGN_OR_RETURN(size_t n, reader.read(piece));
    if (n == 0) return {};
    ORNIX_TRY(writer.write_all(std::span<const uint8_t>(piece.data(), n)));
  }
}

// The table is borrowed shared only for the lookup. A copy of the cell is returned, so that borrow
// ends before the caller borrows the writer mutably.
Result<SharedCell<GuestWriter>> find_writer(SessionSyscallState& state, uint32_t fd) {
  auto table = state.posix_io.borrow();
  auto it = table->write_fds.find(fd);
  if (it == table->write_fds.end()) return Error("Bad write file descriptor " + std::to_string(fd));
  return it->second;
}

class SysRead final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    SessionSyscallState& state = session_state(ctx);
    // fd comes from a3 and the requested byte count from a4; to_guest holds the word-aligned part,
    // 4 bytes per word.
    const uint32_t fd = ctx.load_register(REG_A3);
    const uint32_t n = ctx.load_register(REG_A4);
    const uint64_t main_len = 4 * uint64_t(to_guest.size());
    // The words must fit in n. With n = 10 and two words, main_len is 8 and up to 2 more bytes go
    // to the tail word; with three words (12 bytes) the call fails.
    if (main_len > n) return Error("Word-aligned read buffer must be fully filled");
    SharedCell<GuestReader> cell;
    {
      auto table = state.posix_io.borrow();
      auto it = table->read_fds.find(fd);
      if (it == table->read_fds.end()) return Error("Bad read file descriptor " + std::to_string(fd));
      cell = it->second;
    }
    auto reader = cell.borrow_mut();
    std::array<uint8_t, rv32im::HOST_READ_MAX_BYTES> bytes{};
    ORNIX_ASSIGN_OR_RETURN(size_t main, read_fully(*reader, std::span(bytes.data(), main_len)));
    put_guest_bytes(to_guest, std::span<const uint8_t>(bytes.data(), main));
    // The tail is read only when 1 to 4 bytes remain. If the reader ends early, say after 5 of 8
    // bytes with n = 10, tail_len is 5 and no tail is read.
    const uint64_t tail_len = n - main;
    std::array<uint8_t, 4> tail{};
    size_t tail_got = 0;
    if (tail_len >= 1 && tail_len <= 4) {
      ORNIX_ASSIGN_OR_RETURN(size_t t, read_fully(*reader, std::span(tail.data(), tail_len)));
      tail_got = t;
    }
    const uint32_t delivered = static_cast<uint32_t>(main + tail_got);
    count_syscall(state, SyscallKind::Read, delivered);
    // The tail bytes are packed little-endian, first byte lowest, and unread positions stay 0. The
    // reply carries the bytes delivered and this word.
    const uint32_t tail_word = uint32_t{tail[0]} | uint32_t{tail[1]} << 8 | uint32_t{tail[2]} << 16 |
                               uint32_t{tail[3]} << 24;
    return SyscallReply{delivered, tail_word};
  }
};

class SysWrite final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    // Writes take their bytes from guest memory, not from returned words, so any to_guest words
    // are refused.
    if (!to_guest.empty()) return Error("invalid sys_write call");
    SessionSyscallState& state = session_state(ctx);
    const uint32_t fd = ctx.load_register(REG_A3);
    const uint32_t addr = ctx.load_register(REG_A4);
    const uint32_t count = ctx.load_register(REG_A5);
    // The guest range is checked before the descriptor, so a bad range fails even when fd is
    // unknown. The metrics record the requested count, and only after the whole copy succeeds.
    ORNIX_ASSIGN_OR_RETURN(rv32im::GuestMemoryReader reader, ctx.read_region(addr, count));
    ORNIX_ASSIGN_OR_RETURN(SharedCell<GuestWriter> cell, find_writer(state, fd));
    {
      auto writer = cell.borrow_mut();
      ORNIX_TRY(copy_to_writer(reader, *writer));
    }
    count_syscall(state, SyscallKind::Write, count);
    return SyscallReply{0, 0};
  }
};

class SysLog final : public rv32im::Syscall {
 public:
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_log call");
    SessionSyscallState& state = session_state(ctx);
    const uint32_t addr = ctx.load_register(REG_A3);
    const uint32_t count = ctx.load_register(REG_A4);
    // Each line is this prefix with the current cycle, e.g. "OXVM[1234] ", then the guest bytes
    // and a newline, all sent to descriptor 1. Log calls are not counted in the syscall metrics.
    const std::string prefix = "OXVM[" + std::to_string(ctx.get_cycle()) + "] ";
    ORNIX_ASSIGN_OR_RETURN(rv32im::GuestMemoryReader reader, ctx.read_region(addr, count));
    ORNIX_ASSIGN_OR_RETURN(SharedCell<GuestWriter> cell, find_writer(state, 1));
    auto writer = cell.borrow_mut();
    ORNIX_TRY(writer->write_all(std::span(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size())));
    ORNIX_TRY(copy_to_writer(reader, *writer));
    static constexpr uint8_t kNewline[1] = {'\n'};
    ORNIX_TRY(writer->write_all(kNewline));
    return SyscallReply{0, 0};
  }
};

class SysPanic final : public rv32im::Syscall {
 public:
  // A longer message is cut to its first 1,048,576 bytes.
  static constexpr uint32_t kMaxMessage = 1'048'576;
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    if (!to_guest.empty()) return Error("invalid sys_panic call");
    const uint32_t addr = ctx.load_register(REG_A3);
    const uint32_t count = ctx.load_register(REG_A4);
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, ctx.load_region(addr, std::min(count, kMaxMessage)));
    const std::string text(bytes.begin(), bytes.end());
    // Every path returns an error: a message that fails the UTF-8 check returns that error in
    // place of the panic text.
    ORNIX_TRY(rv32im::check_utf8(text));
    return Error("Guest panicked: " + text);
  }
};

class SysPipe final : public rv32im::Syscall {
 public:
  static constexpr uint32_t kMaxDescriptors = 1000;
  Result<SyscallReply> handle(std::string_view, SyscallContext& ctx, std::span<uint32_t> to_guest) override {
    // Both reply words get the same descriptor number, one for the read end and one for the write
    // end.
    if (to_guest.size() != 2) return Error("invalid sys_pipe call");
    SessionSyscallState& state = session_state(ctx);
    auto pipe = std::make_shared<PipeBuffer>();
    auto table = state.posix_io.borrow_mut();
    // The lowest number below 1000 that is free in both tables is taken, e.g. 3 when 0, 1 and 2
    // are bound in either. Both ends share one PipeBuffer, and the table stays mutably borrowed
    // until the pair is inserted.
    for (uint32_t fd = 0; fd < kMaxDescriptors; ++fd) {
      if (table->read_fds.contains(fd) || table->write_fds.contains(fd)) continue;
      table->read_fds.emplace(fd, SharedCell<GuestReader>::make<PipeReader>(pipe));
      table->write_fds.emplace(fd, SharedCell<GuestWriter>::make<PipeWriter>(pipe));
      to_guest[0] = fd;
      to_guest[1] = fd;
      return SyscallReply{0, 0};
    }
    return Error("Could not allocate pipe");
  }
};

}  // namespace

std::shared_ptr<rv32im::Syscall> make_sys_read() { return std::make_shared<SysRead>(); }
std::shared_ptr<rv32im::Syscall> make_sys_write() { return std::make_shared<SysWrite>(); }
std::shared_ptr<rv32im::Syscall> make_sys_log() { return std::make_shared<SysLog>(); }
std::shared_ptr<rv32im::Syscall> make_sys_panic() { return std::make_shared<SysPanic>(); }
std::shared_ptr<rv32im::Syscall> make_sys_pipe() { return std::make_shared<SysPipe>(); }

}  // namespace ornix
