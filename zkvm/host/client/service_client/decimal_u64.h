// Unsigned decimal settings (time-out and poll interval): an optional "+", then decimal digits
// whose value fits in 64 bits. Nothing else is accepted: no blanks, no minus sign.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/expected.h"

namespace ornix {

enum class IntParseError : uint8_t { Empty, InvalidDigit, PosOverflow };

// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type".
std::string_view int_parse_error_text(IntParseError error);

Expected<uint64_t, IntParseError> parse_u64_decimal(std::string_view text);

}  // namespace ornix
