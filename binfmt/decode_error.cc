/*
 * Maps each DecodeError to its display text and to its variant name; a value outside the two
 * enumerators falls past the switch to the fallback strings.
 */
#include "binfmt/decode_error.h"

namespace ornix {

std::string_view decode_error_text(DecodeError e) {
  switch (e) {
    case DecodeError::EndOfStream:
      return "end of stream reached when more data was expected";
    case DecodeError::OutOfRange:
      return "value outside of expected range";
  }
  return "unknown decode error";
}

std::string_view decode_error_name(DecodeError e) {
  switch (e) {
    case DecodeError::EndOfStream:
      return "EndOfStream";
    case DecodeError::OutOfRange:
      return "OutOfRange";
  }
  return "Unknown";
}

}  // namespace ornix
