// A minimal zip writer: local headers, the central directory and the end record, each entry
// stored or raw-deflated with its CRC-32. It packs the recursion program archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ornix::recursion {

struct ZipWriterEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool deflate = true;
};

std::vector<uint8_t> make_zip(const std::vector<ZipWriterEntry>& entries);

}  // namespace ornix::recursion
