// Byte reads of a guest byte range for host code (ecall and syscall handlers).
// Unpaged readers peek (no paging, no cycles); paged readers load, paging in and
// charging exactly as the guest's own loads do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix::rv32im {

class PagedMemory;
class Executor;

class GuestMemoryReader {
 public:
  // A reader over [start, start + length); "Region end is past the end of
  // memory" when the end does not fit in 32 bits.
  static Result<GuestMemoryReader> create(PagedMemory& memory, bool paged, uint32_t start,
                                          uint32_t length);

  // Reads up to buf.size() bytes; 0 at the end of the range.
  Result<size_t> read(std::span<uint8_t> buf);
  // Fills the whole buffer or fails with "failed to fill whole buffer".
  Status read_exact(std::span<uint8_t> buf);
  // Appends the rest of the range; returns the number of bytes appended.
  Result<size_t> read_to_end(std::vector<uint8_t>& out);
  // As read_to_end into text; invalid UTF-8 leaves `out` unchanged and fails.
  Result<size_t> read_to_string(std::string& out);
  // Reads the rest of the range and discards it (pages the range in when paged).
  Status drain();

  uint32_t cursor() const { return cursor_; }
  uint32_t end() const { return end_; }
  bool paged() const { return paged_; }
  uint32_t remaining() const { return end_ - cursor_; }

 private:
  GuestMemoryReader(PagedMemory& memory, bool paged, uint32_t cursor, uint32_t end)
      : memory_(&memory), cursor_(cursor), end_(end), paged_(paged) {}
  Result<uint32_t> word(uint32_t word_addr);

  PagedMemory* memory_;
  uint32_t cursor_;
  uint32_t end_;
  bool paged_;
};

// The reader over an executor's memory.
Result<GuestMemoryReader> guest_range_new(Executor& executor, bool paged, uint32_t start,
                                          uint32_t length);

}  // namespace ornix::rv32im
