/*
 * Parses unsigned decimal text into 64 bits, with error kinds whose texts are used in setting
 * messages.
 */
#include "zkvm/host/client/service_client/decimal_u64.h"

namespace ornix {

std::string_view int_parse_error_text(IntParseError error) {
  switch (error) {
    case IntParseError::Empty:
      return "cannot parse integer from empty string";
    case IntParseError::InvalidDigit:
      return "invalid digit found in string";
    case IntParseError::PosOverflow:
      return "number too large to fit in target type";
  }
  // Reached only for a value outside the three enumerators.
  return "invalid digit found in string";
}

Expected<uint64_t, IntParseError> parse_u64_decimal(std::string_view text) {
  if (text.empty()) return IntParseError::Empty;
  std::string_view digits = text;
  // One leading "+" is allowed, so "+" alone is InvalidDigit while "" is Empty. "-1" fails as
  // InvalidDigit.
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return IntParseError::InvalidDigit;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return IntParseError::InvalidDigit;
    const uint64_t digit = uint64_t(c - '0');
    // The check runs before the multiply so it cannot wrap: 1844674407370955161 followed by 5
    // gives UINT64_MAX, but followed by 6 the bound is 1844674407370955160 and the parse returns
    // PosOverflow.
    if (value > (UINT64_MAX - digit) / 10) return IntParseError::PosOverflow;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace ornix
