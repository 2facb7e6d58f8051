/*
 * Builds I/O error values: the errno text with its number, a context wrapped over a cause, and the
 * outermost text of a chain.
 */
#include "zkvm/host/api/io_error.h"

#include <cstring>

namespace ornix {

Error os_error(int errnum) {
  return Error(std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")");
}

Error io_error_with_context(Error cause, std::string text) { return std::move(cause).with_context(std::move(text)); }

const std::string& outermost_text(const Error& e) { return e.context().empty() ? e.message() : e.context().back(); }

}  // namespace ornix
