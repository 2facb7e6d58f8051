/*
 * Renders an Error as its context texts, outermost first, each followed by ": ", then its message.
 */
#include "common/error.h"

namespace ornix {

std::string Error::to_string() const {
  std::string out;
  // Walks backwards because context is stored innermost first; with no context the result is the
  // message alone.
  for (auto it = context_.rbegin(); it != context_.rend(); ++it) {
    out += *it;
    out += ": ";
  }
  out += message_;
  return out;
}

}  // namespace ornix
