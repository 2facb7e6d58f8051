// The input and receipt files: read as regular files only (common/input_file.h), the
// receipt's words stored little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/input_file.h"

namespace ornix {

// The receipt file's form: each word as 4 bytes, least significant first.
std::vector<uint8_t> words_to_le_bytes(std::span<const uint32_t> words);
// Turns words read byte for byte from such a file into their values (nothing to do on a
// little-endian machine).
void le_words_in_place(std::span<uint32_t> words);

}  // namespace ornix
