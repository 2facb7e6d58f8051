/*
 * Reads a guest byte range into host buffers, with one cursor moving from start to end. Every
 * access goes through word(), which either loads (paging in and charging) or peeks depending on
 * the reader's flag, and bytes are taken from words little-endian. read is the primitive, and
 * read_exact, read_to_end, read_to_string and drain loop over it until their buffer is full or the
 * cursor meets end.
 */
#include "circuit-rv32im/execute/guest_memory_reader.h"

#include <algorithm>
#include <cstring>

#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/paged_memory.h"

namespace ornix::rv32im {
namespace {

// Length of the valid UTF-8 prefix of `s`.
bool valid_utf8(const uint8_t* s, size_t n) {
  // Returns true only when all of `s` is valid UTF-8. Overlong forms, surrogates, code points
  // above 0x10FFFF and sequences cut off at the end fail. For example, C0 80 decodes to 0 in two
  // bytes and is rejected as overlong.
  size_t i = 0;
  while (i < n) {
    const uint8_t c = s[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

}  // namespace

Result<GuestMemoryReader> GuestMemoryReader::create(PagedMemory& memory, bool paged, uint32_t start,
                                                    uint32_t length) {
  // The end must fit in 32 bits. Start 0xFFFFFFF0 with length 0x10 sums to 2^32 and fails, while
  // length 0xF gives end 0xFFFFFFFF.
  if (uint64_t(start) + length > 0xFFFFFFFFull) return Error("Region end is past the end of memory");
  return GuestMemoryReader(memory, paged, start, start + length);
}

Result<GuestMemoryReader> guest_range_new(Executor& executor, bool paged, uint32_t start,
                                          uint32_t length) {
  return GuestMemoryReader::create(executor.memory(), paged, start, length);
}

Result<uint32_t> GuestMemoryReader::word(uint32_t word_addr) {
  return paged_ ? memory_->load(word_addr) : memory_->peek(word_addr);
}

Result<size_t> GuestMemoryReader::read(std::span<uint8_t> buf) {
  const uint64_t limit = std::min<uint64_t>(uint64_t(cursor_) + buf.size(), 0xFFFFFFFFull);
  // n is the smaller of the buffer size and the bytes left before end.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(limit, end_) - cursor_);
  if (n == 0) return size_t{0};
  uint8_t* out = buf.data();
  // The word path needs the cursor, the count and the output pointer all 4-aligned. Otherwise each
  // byte reloads its word: cursor 0x1002 takes byte 2 of word 0x400 by shifting right 16.
  if ((cursor_ & 3) == 0 && (n & 3) == 0 && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
    for (uint32_t i = 0; i < n / 4; ++i) {
      Result<uint32_t> w = word((cursor_ >> 2) + i);
      if (!w.ok()) return std::move(w).error();
      const uint32_t v = w.value();
      std::memcpy(out + 4 * i, &v, 4);  // host is little-endian, like the guest
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = cursor_ + i;
      Result<uint32_t> w = word(a >> 2);
      if (!w.ok()) return std::move(w).error();
      out[i] = static_cast<uint8_t>(w.value() >> (8 * (a & 3)));
    }
  }
  // When a word fails, the cursor stays put, though earlier bytes of buf may already have been
  // written.
  cursor_ += n;
  return size_t{n};
}

Status GuestMemoryReader::read_exact(std::span<uint8_t> buf) {
  while (!buf.empty()) {
    ORNIX_ASSIGN_OR_RETURN(size_t n, read(buf));
    // Zero means the range ran out before the buffer was filled.
    if (n == 0) return Error("failed to fill whole buffer");
    buf = buf.subspan(n);
  }
  return {};
}

Result<size_t> GuestMemoryReader::read_to_end(std::vector<uint8_t>& out) {
  // Grows in chunks, so a long range costs memory only as its bytes arrive.
  const size_t start = out.size();
  while (cursor_ != end_) {
    const size_t at = out.size();
    // On failure only the current chunk is cut off, and chunks from earlier iterations stay
    // appended.
    out.resize(at + std::min<uint32_t>(remaining(), 1u << 16));
    Result<size_t> n = read(std::span<uint8_t>(out.data() + at, out.size() - at));
    if (!n.ok()) {
      out.resize(at);
      return std::move(n).error();
    }
    out.resize(at + n.value());
  }
  return out.size() - start;
}

Result<size_t> GuestMemoryReader::read_to_string(std::string& out) {
  std::vector<uint8_t> bytes;
  ORNIX_ASSIGN_OR_RETURN(size_t n, read_to_end(bytes));
  // The bytes are validated before appending, so a failure leaves `out` unchanged.
  if (!valid_utf8(bytes.data(), bytes.size())) return Error("stream did not contain valid UTF-8");
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return n;
}

Status GuestMemoryReader::drain() {
  std::vector<uint8_t> scratch(8192);
  while (cursor_ != end_) {
    ORNIX_ASSIGN_OR_RETURN(size_t n, read(scratch));
    // Stops if a read makes no progress.
    if (n == 0) break;
  }
  return {};
}

}  // namespace ornix::rv32im
