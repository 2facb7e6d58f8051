#include "circuit-rv32im/execute/syscall.h"

#include <cstdio>

#include "circuit-rv32im/execute/paged_memory.h"
#include "common/fatal.h"

namespace ornix::rv32im {

uint32_t SyscallContext::load_register(uint32_t index) const {
  if (index >= 32) fatal("invalid register: x" + std::to_string(index));
  return executor_.user_reg(index);
}

Result<uint8_t> SyscallContext::load_u8(uint32_t addr) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t word, executor_.peek_word(addr / 4));
  return static_cast<uint8_t>(word >> (8 * (addr % 4)));
}

Result<uint32_t> SyscallContext::load_u32(uint32_t addr) { return executor_.peek_word(addr / 4); }

Result<std::vector<uint8_t>> SyscallContext::load_region(uint32_t start, uint32_t length) {
  ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader reader, read_region(start, length));
  std::vector<uint8_t> bytes(length, 0);
  ORNIX_TRY(reader.read_exact(bytes));
  return bytes;
}

Result<GuestMemoryReader> SyscallContext::read_region(uint32_t start, uint32_t length) {
  return GuestMemoryReader::create(executor_.memory(), /*paged=*/false, start, length);
}

Result<Digest> SyscallContext::load_digest(uint32_t reg) {
  uint32_t addr = load_register(reg);
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, load_region(addr, 32));
  return Digest::from_bytes(std::span<const uint8_t, 32>(bytes.data(), 32));
}

void SyscallTable::add(std::string name, std::shared_ptr<Syscall> handler) {
  handlers_[std::move(name)] = std::move(handler);
}

bool SyscallTable::has_syscall(std::string_view name) const {
  return handlers_.find(name) != handlers_.end();
}

Result<SyscallReply> SyscallTable::call_syscall(std::string_view name, Executor& executor,
                                                std::span<uint32_t> to_guest) {
  // The call works on its own copy: more references to the same handlers, released when
  // the call returns.
  const SyscallTable copy = *this;
  auto it = copy.handlers_.find(name);
  if (it == copy.handlers_.end()) return Error("Unknown syscall: " + debug_quoted(name));
  Syscall& handler = *it->second;
  ORNIX_CHECK(!handler.busy_, "syscall handler is already in a call");
  handler.busy_ = true;
  SyscallContext context(executor, copy);
  Result<SyscallReply> reply = handler.handle(name, context, to_guest);
  handler.busy_ = false;
  return reply;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace ornix::rv32im
