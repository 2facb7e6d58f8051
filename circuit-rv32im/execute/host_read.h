// Host read (machine ecall 1): the path by which the data of the host's syscall handlers
// enters guest memory. a0 names the syscall (or is 0 to fetch the last reply pair), a1 and
// a2 give the guest buffer. The executor produces the bytes by calling the handler and keeps
// them in the segment's read record; the preflight replays that record. Both write the bytes
// with the same cycles: dispatch, set-up, one cycle per unaligned byte and one per group of
// up to four aligned words.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t HOST_READ_MAX_BYTES = 1024;
// Longest syscall name the host reads before it gives up (the guest chooses the bytes).
inline constexpr uint32_t SYSCALL_NAME_MAX_BYTES = 4096;
// The four dummy words that take the empty slots of a word group (0xFFFF0100 + 4k).
inline constexpr uint32_t HOST_READ_DUMMY_WORD = 0x3FFFC040;

// The executor's source of the bytes: calls the named syscall (a0 != 0) or fetches the last
// reply pair (a0 == 0), and appends the bytes to the read record.
Result<std::vector<uint8_t>> host_read_bytes(Executor& e, uint32_t a0, uint32_t a1, uint32_t a2);

// The syscall name at byte address `addr`: bytes up to the first zero, read without paging.
// Fails for invalid UTF-8 (in the words of the standard decoder) and for names longer than
// SYSCALL_NAME_MAX_BYTES.
Result<std::string> read_syscall_name(Executor& e, uint32_t addr);

// Fails, in the words of the standard decoder, when the bytes are not valid UTF-8
// ("invalid utf-8 sequence of {} bytes from index {}", "incomplete utf-8 byte sequence from
// index {}"). Guest texts handed to the host are checked with it.
Status check_utf8(std::string_view bytes);

namespace host_read_detail {

// The state of the cycle after a write, given the next byte address and the bytes left.
inline uint8_t next_state(uint32_t addr, uint32_t remaining) {
  if (remaining == 0) return STATE_DECODE;
  return (addr % 4 != 0 || remaining < 4) ? STATE_HOST_READ_BYTES : STATE_HOST_READ_WORDS;
}

}  // namespace host_read_detail

template <class H>
Status host_read(H& h) {
  using host_read_detail::next_state;
  ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_HOST_READ_SETUP, EcallKind::Read));
  const uint32_t mode = h.mode();
  ORNIX_ASSIGN_OR_RETURN(uint32_t a0, h.load_word(reg_word(mode, REG_A0)));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a1, h.load_word(reg_word(mode, REG_A1)));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a2, h.load_word(reg_word(mode, REG_A2)));
  if (uint64_t{a1} + a2 > 0xFFFFFFFF)
    return Error("Invalid length in host read: " + std::to_string(a2));
  if (a2 > HOST_READ_MAX_BYTES)
    return Error("Invalid length (too big) in host read: " + std::to_string(a2));
  if (a2 != 0 && a1 < 0x10000) return Error(invalid_guest_address(a1));

  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> data, host_read_bytes(h, a0, a1, a2));
  const uint32_t n = static_cast<uint32_t>(data.size());

  // Set-up cycle: a0 := n.
  ORNIX_TRY(h.store_word(reg_word(mode, REG_A0), n));
  if (n == 0) h.set_pc(h.pc() + 4);
  ORNIX_TRY(close_ecall_cycle(h, STATE_HOST_READ_SETUP, next_state(a1, n), EcallKind::Read,
                              a1 / 4, a1 % 4, n));

  uint32_t addr = a1, left = n, pos = 0;
  auto write_byte = [&]() -> Status {
    ORNIX_ASSIGN_OR_RETURN(uint32_t old, h.load_word(addr / 4));
    const uint32_t shift = 8 * (addr % 4);
    const uint32_t word = (old & ~(0xFFu << shift)) | (uint32_t{data[pos]} << shift);
    ORNIX_TRY(h.store_word(addr / 4, word));
    addr += 1;
    pos += 1;
    left -= 1;
    if (left == 0) h.set_pc(h.pc() + 4);
    return close_ecall_cycle(h, STATE_HOST_READ_BYTES, next_state(addr, left), EcallKind::Read,
                             addr / 4, addr % 4, left);
  };

  uint32_t head = std::min<uint32_t>(n, (4 - a1 % 4) % 4);
  for (uint32_t i = 0; i < head; ++i) ORNIX_TRY(write_byte());
  while (left >= 4) {
    const uint32_t words = left / 4;
    for (uint32_t k = 0; k < 4; ++k) {
      if (k < words) {
        const uint32_t w = uint32_t{data[pos]} | uint32_t{data[pos + 1]} << 8 |
                           uint32_t{data[pos + 2]} << 16 | uint32_t{data[pos + 3]} << 24;
        ORNIX_TRY(h.store_word(addr / 4, w));
        addr += 4;
        pos += 4;
        left -= 4;
      } else {
        ORNIX_TRY(h.store_word(HOST_READ_DUMMY_WORD + k, 0));
      }
    }
    if (left == 0) h.set_pc(h.pc() + 4);
    ORNIX_TRY(close_ecall_cycle(h, STATE_HOST_READ_WORDS, next_state(addr, left), EcallKind::Read,
                                addr / 4, addr % 4, left));
  }
  while (left > 0) ORNIX_TRY(write_byte());
  return {};
}

}  // namespace ornix::rv32im
