// I/O failures as error values: the system's text for an errno, and the context forms that
// wrap a cause ("rx len failed" over "failed to fill whole buffer").
#pragma once

#include <string>

#include "common/error.h"

namespace ornix {

// "No such file or directory (os error 2)"
Error os_error(int errnum);
// The text as the message, `cause` as the next link of the chain.
Error io_error_with_context(Error cause, std::string text);
inline Error io_error_with_static_context(Error cause, const char* text) {
  return io_error_with_context(std::move(cause), text);
}
// An error whose message is the text, with no cause.
inline Error error_from_string(std::string text) { return Error(std::move(text)); }
// The outermost text of an error, without its causes.
const std::string& outermost_text(const Error& e);

}  // namespace ornix
