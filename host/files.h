// Whole-file reads and the atomic write of the receipt file, with the operating system's
// description of every failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix {

// The whole content of the file. More than `max_bytes` bytes is an error that names the limit,
// found before more than max_bytes + 1 bytes are read.
Result<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_bytes);

// Writes `bytes` as the whole content of `path`: into a new temporary file beside it, flushed
// to disk, then renamed over `path`, so `path` holds either its old content or all of the new.
Status write_file_atomically(const std::string& path, std::span<const uint8_t> bytes);

// The receipt file's form: each word as 4 bytes, least significant first.
std::vector<uint8_t> words_to_le_bytes(std::span<const uint32_t> words);
// The reverse; the byte count must be a multiple of 4.
std::vector<uint32_t> le_bytes_to_words(std::span<const uint8_t> bytes);

}  // namespace ornix
