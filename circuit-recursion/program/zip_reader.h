// A reader of zip archives held in memory: the central directory locates entries by exact
// name; stored and deflate entries are read, and every size and CRC-32 is checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ornix::recursion {

struct ZipEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint32_t local_offset = 0;
};

class ZipReader {
 public:
  // Reads the end record and the central directory. The bytes must outlive the reader.
  static Result<ZipReader> open(std::span<const uint8_t> archive);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The entry of exactly this name.
  Result<const ZipEntry*> find(std::string_view name) const;
  // The compressed data of an entry after its local header, once the entry is known to be
  // readable: not encrypted, stored or deflate, a local header that agrees.
  Result<std::span<const uint8_t>> locate(const ZipEntry& entry) const;
  // The whole content of an entry: decompressed, of its recorded size and CRC-32.
  Result<std::vector<uint8_t>> read(const ZipEntry& entry) const;

 private:
  std::span<const uint8_t> bytes_;
  std::vector<ZipEntry> entries_;
};

}  // namespace ornix::recursion
