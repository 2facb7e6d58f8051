// The hexadecimal forms of the report lines, and the expected value of "verify-file".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/digest.h"

namespace ornix {

// 64 lower-case digits, two per byte, byte 0 first.
std::string hex_lower_32_bytes(const std::array<uint8_t, 32>& bytes);
// The 8 words, word 0 first, each as 8 zero-padded lower-case digits of its value.
std::string image_id_hex_words(const Digest& id);

// Byte i from the characters 2i and 2i+1 read as an unsigned base-16 number ("0"-"9",
// "a"-"f", "A"-"F", with an optional leading "+"). The text must be 64 bytes long; nothing
// when a pair does not read.
std::optional<std::array<uint8_t, 32>> decode_hex_32(std::string_view text);

}  // namespace ornix
