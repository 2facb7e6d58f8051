/*
 * Checks guest texts for UTF-8 and produces the bytes of a host read. read_syscall_name peeks the
 * name out of guest memory without paging and validates it with check_utf8, which reports the
 * first fault that find_utf8_fault finds. host_read_bytes either calls the named syscall through
 * the executor's SyscallHost and keeps its reply pair, or returns that stored pair. Both paths
 * append the bytes to the executor's read record.
 */
#include "circuit-rv32im/execute/host_read.h"

#include <optional>

#include "common/debug_text.h"
#include "circuit-rv32im/execute/syscall.h"

namespace ornix::rv32im {

namespace {

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Where a byte string stops being UTF-8: the index of the first bad sequence and, when the
// bytes do not simply end inside a sequence, the length of the bad part (as the standard
// decoder counts it: the longest prefix of a valid sequence, at least one byte).
struct Utf8Fault {
  // Index of the first byte of the bad sequence.
  size_t valid_up_to;
  // Empty when the input ends inside a sequence.
  std::optional<size_t> error_len;
};

std::optional<Utf8Fault> find_utf8_fault(std::string_view s) {
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t first = b[i];
    if (first < 0x80) {
      ++i;
      continue;
    }
    size_t width = 0;
    if (first >= 0xC2 && first <= 0xDF) width = 2;
    else if (first >= 0xE0 && first <= 0xEF) width = 3;
    else if (first >= 0xF0 && first <= 0xF4) width = 4;
    // Lead bytes C0, C1 and F5 to FF, and lone continuation bytes, are one-byte faults.
    if (width == 0) return Utf8Fault{i, 1};
    if (i + 1 >= n) return Utf8Fault{i, std::nullopt};
    const uint8_t second = b[i + 1];
    bool second_ok;
    switch (width) {
      case 2: second_ok = is_continuation(second); break;
      case 3:
        // The second-byte ranges exclude overlongs (E0, F0), surrogates (ED) and code points above
        // 0x10FFFF (F4), so E0 80 fails with length 1.
        second_ok = (first == 0xE0) ? (second >= 0xA0 && second <= 0xBF)
                    : (first == 0xED) ? (second >= 0x80 && second <= 0x9F)
                                      : is_continuation(second);
        break;
      default:
        second_ok = (first == 0xF0) ? (second >= 0x90 && second <= 0xBF)
                    : (first == 0xF4) ? (second >= 0x80 && second <= 0x8F)
                                      : is_continuation(second);
    }
    if (!second_ok) return Utf8Fault{i, 1};
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= n) return Utf8Fault{i, std::nullopt};
      // A later bad byte makes a fault of k bytes, so E2 82 41 reports 2 bytes from index 0.
      if (!is_continuation(b[i + k])) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> read_syscall_name(Executor& e, uint32_t addr) {
  std::string name;
  uint32_t word = 0;
  for (uint32_t i = 0;; ++i) {
    // The terminating zero must come within the first SYSCALL_NAME_MAX_BYTES bytes, so the longest
    // name accepted is one byte shorter.
    if (i == SYSCALL_NAME_MAX_BYTES)
      return Error("Syscall name is longer than " + std::to_string(SYSCALL_NAME_MAX_BYTES) + " bytes");
    const uint32_t a = addr + i;  // modulo 2^32
    // A word is fetched for the first byte and again at each word boundary, and the address wraps
    // modulo 2^32.
    if (i == 0 || a % 4 == 0) {
      ORNIX_ASSIGN_OR_RETURN(word, e.peek_word(a / 4));
    }
    const char c = static_cast<char>(word >> (8 * (a % 4)));
    if (c == 0) break;
    name.push_back(c);
  }
  ORNIX_TRY(check_utf8(name));
  return name;
}

Status check_utf8(std::string_view bytes) {
  if (auto fault = find_utf8_fault(bytes)) {
    if (fault->error_len)
      return Error("invalid utf-8 sequence of " + std::to_string(*fault->error_len) +
                   " bytes from index " + std::to_string(fault->valid_up_to));
    return Error("incomplete utf-8 byte sequence from index " + std::to_string(fault->valid_up_to));
  }
  return {};
}

Result<std::vector<uint8_t>> host_read_bytes(Executor& e, uint32_t a0, uint32_t /*a1*/, uint32_t a2) {
  SyscallHost* host = e.syscall_host();
  std::vector<uint8_t> data;
  if (a0 != 0) {
    ORNIX_ASSIGN_OR_RETURN(std::string name, read_syscall_name(e, a0));
    // The syscall fills a zeroed buffer of whole words. With a2 = 5 it gets two words, and only
    // the first five bytes are returned.
    std::vector<uint32_t> to_guest((a2 + 3) / 4, 0);
    if (host == nullptr || !host->has_syscall(name))
      return Error("Unknown syscall: " + debug_quoted(name));
    ORNIX_ASSIGN_OR_RETURN(SyscallReply reply, host->call_syscall(name, e, to_guest));
    // The reply is kept so that a later host read with a0 = 0 can fetch it.
    host->syscall_result = reply;
    data.resize(a2);
    for (uint32_t i = 0; i < a2; ++i) data[i] = static_cast<uint8_t>(to_guest[i / 4] >> (8 * (i % 4)));
  } else {
    // The reply pair is delivered as words.
    if (a2 % 4 != 0 || a2 < 8)
      return Error("Invalid length in host read of the syscall reply: " + std::to_string(a2));
    // Without a host, the pair delivered is zero.
    const SyscallReply reply = host != nullptr ? host->syscall_result : SyscallReply{};
    for (uint32_t w : {reply.a0, reply.a1})
      for (uint32_t k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(w >> (8 * k)));
  }
  e.read_record().push_back(data);
  return data;
}

}  // namespace ornix::rv32im
