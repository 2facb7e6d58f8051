/*
 * Lets host syscall handlers read the guest machine through the executor, and dispatches a named
 * host syscall to its handler. Byte, word, region, digest and page reads all go through the
 * executor's memory. `load_digest` is built on `load_register` and `load_region`, and
 * `load_region` is built on `read_region`. `call_syscall` copies the table, marks the chosen
 * handler busy, and hands it a context built over that copy and the executor.
 */
#include "circuit-rv32im/execute/syscall.h"

#include <cstdio>

#include "common/debug_text.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "common/fatal.h"

namespace ornix::rv32im {

uint32_t SyscallContext::load_register(uint32_t index) const {
  if (index >= 32) fatal("invalid register: x" + std::to_string(index));
  return executor_.user_reg(index);
}

Result<uint8_t> SyscallContext::load_u8(uint32_t addr) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t word, executor_.peek_word(addr / 4));
  // The byte at address 0x1006 lies in word 0x401 and is shifted down by 8 * 2 = 16, so it is bits
  // 16..23 of the word.
  return static_cast<uint8_t>(word >> (8 * (addr % 4)));
}

Result<uint32_t> SyscallContext::load_u32(uint32_t addr) { return executor_.peek_word(addr / 4); }

Result<std::vector<uint8_t>> SyscallContext::load_region(uint32_t start, uint32_t length) {
  ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader reader, read_region(start, length));
  // The vector is sized to `length` before `read_exact` fills it. A failing read returns that
  // error and no bytes.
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
  // The span's fixed extent of 32 matches the 32-byte region loaded above.
  return Digest::from_bytes(std::span<const uint8_t, 32>(bytes.data(), 32));
}

Result<std::vector<uint8_t>> SyscallContext::load_page(uint32_t page_index) {
  if (page_index == REGISTER_PAGE)
    return Error(
        "Condition failed: `page_index != USER_REGS_ADDR.page_index() &&\n"
        "    page_index != MACHINE_REGS_ADDR.page_index()`");
  if (page_index >= PAGE_COUNT) return Error("Unavailable page: " + std::to_string(page_index));
  PagedMemory& memory = executor_.memory();
  // A peek enters an absent page into the image as the shared zero page.
  ORNIX_TRY(memory.peek(page_index * PAGE_WORDS));
  const PageRef* page = nullptr;
  // A page table entry is one-based: 0 means the page is not loaded, and k means `loaded_pages()[k
  // - 1]`. When the entry is 0, the image pages are searched instead.
  if (const uint32_t k = memory.page_table_entry(page_index); k != 0) {
    page = &memory.loaded_pages()[k - 1];
  } else if (auto it = memory.image_pages().find(page_index); it != memory.image_pages().end()) {
    page = &it->second;
  }
  // This also refuses a page found in either place whose reference is empty.
  if (page == nullptr || !*page) return Error("Unavailable page: " + std::to_string(page_index));
  return std::vector<uint8_t>((*page)->bytes.begin(), (*page)->bytes.end());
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
  // The busy flag turns a re-entrant call of the same handler, made while its own call is still
  // running, into a fatal error.
  ORNIX_CHECK(!handler.busy_, "syscall handler is already in a call");
  handler.busy_ = true;
  SyscallContext context(executor, copy);
  Result<SyscallReply> reply = handler.handle(name, context, to_guest);
  // The flag is cleared whether the handler returned a reply or an error, and the result is passed
  // back unchanged.
  handler.busy_ = false;
  return reply;
}

}  // namespace ornix::rv32im
