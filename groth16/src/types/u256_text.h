// Numbers written as text (decimal, or hexadecimal after "0x") as 32-byte big-endian values:
// the form of the verifying key's constants and of the proof JSON's coordinates.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace ornix::groth16 {

using Bytes = std::vector<uint8_t>;

// "0x" then hexadecimal digits, or a signed decimal ("-" or "+" once; "_" skipped after the
// first digit; the sign is dropped). A value of 2^256 or more is refused, as is every other
// unreadable text: "conversion from u256 failed".
Result<Bytes> u256_from_text(std::string_view text);

// Hexadecimal digit pairs, placed at the end of 32 zero bytes; more than 32 bytes are refused.
Result<Bytes> u256_from_hex(std::string_view hex);

}  // namespace ornix::groth16
