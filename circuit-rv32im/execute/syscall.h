// Named host syscall handlers and the context through which they see the guest.
//
// The guest kernel turns each guest syscall into a host read (machine ecall 1) whose a0 names
// the syscall; the executor looks the name up in the run's `SyscallTable` and calls the
// registered `Syscall`. This is the emulator's side of that path: the handler interface, the
// table of handlers and the context operations that read the guest machine. The session
// layer registers the real handlers and adds the run's shared handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit-rv32im/execute/guest_memory_reader.h"
#include "circuit-rv32im/execute/machine.h"
#include "common/error.h"
#include "core/digest.h"

namespace ornix::rv32im {

class SyscallTable;

// Host state that the session layer shares with its handlers through the table (the guest's
// file descriptors, assumptions, metrics). The emulator only carries it.
class SyscallTableState {
 public:
  virtual ~SyscallTableState() = default;
};

// What a handler may read of the guest while its call lasts. None of these operations
// pages anything in, charges a cycle or changes guest memory.
class SyscallContext {
 public:
  SyscallContext(Executor& executor, const SyscallTable& table)
      : executor_(executor), table_(table) {}

  // The pc at which the guest last entered machine mode: for a syscall, its user ecall.
  uint32_t get_pc() const { return executor_.user_pc(); }
  // The run's user cycles so far.
  uint64_t get_cycle() const { return executor_.run_user_cycles(); }
  // A user register as it stood at the syscall; an index of 32 or more is a handler bug
  // (fatal "invalid register: x{}").
  uint32_t load_register(uint32_t index) const;
  // The byte at a byte address, and the word holding a byte address (low bits ignored).
  Result<uint8_t> load_u8(uint32_t addr);
  Result<uint32_t> load_u32(uint32_t addr);
  // Exactly `length` guest bytes from `start`; "Region end is past the end of memory" when
  // the range wraps.
  Result<std::vector<uint8_t>> load_region(uint32_t start, uint32_t length);
  // A reader over [start, start + length); it must not outlive the handler's call.
  Result<GuestMemoryReader> read_region(uint32_t start, uint32_t length);
  // The 32 bytes at the address held in a user register.
  Result<Digest> load_digest(uint32_t reg);
  // A copy of the 1024 bytes of a page as the segment sees it (an untouched page reads as
  // zero). The register page is refused: its register words live outside the page.
  Result<std::vector<uint8_t>> load_page(uint32_t page_index);
  // The call's copy of the table.
  const SyscallTable& syscall_table() const { return table_; }

 private:
  Executor& executor_;
  const SyscallTable& table_;
};

// One host syscall handler. A handler is shared by every call of its name and is taken
// exclusively for the length of one call.
class Syscall {
 public:
  virtual ~Syscall() = default;
  // `to_guest` is zero-filled, as many words as the guest buffer needs (rounded up); the
  // handler writes the bytes it returns, little-endian within each word. The reply pair is
  // what the kernel hands back to the user program.
  virtual Result<SyscallReply> handle(std::string_view name, SyscallContext& context,
                                      std::span<uint32_t> to_guest) = 0;

 private:
  friend class SyscallTable;
  bool busy_ = false;
};

// The run's handlers by name (compared byte for byte). Copying the table takes one more
// reference on every handler; a host read works on such a copy while its handler runs.
class SyscallTable final : public SyscallHost {
 public:
  // Registers (or replaces) the handler of `name`.
  void add(std::string name, std::shared_ptr<Syscall> handler);
  // The session's shared state; copies of the table share it.
  void set_state(std::shared_ptr<SyscallTableState> state) { state_ = std::move(state); }
  SyscallTableState* state() const { return state_.get(); }

  bool has_syscall(std::string_view name) const override;
  // Calls the handler of `name` on a copy of the table; an unknown name is
  // "Unknown syscall: {}" and a handler already in a call is a broken invariant (fatal).
  Result<SyscallReply> call_syscall(std::string_view name, Executor& executor,
                                    std::span<uint32_t> to_guest) override;

 private:
  std::map<std::string, std::shared_ptr<Syscall>, std::less<>> handlers_;
  std::shared_ptr<SyscallTableState> state_;
};

}  // namespace ornix::rv32im
