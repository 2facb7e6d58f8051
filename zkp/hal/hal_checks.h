// Checks shared by the operations of the compute layer. Every failure is a broken invariant.
#pragma once

#include <cstddef>
#include <string>

#include "common/fatal.h"

namespace ornix::hal_detail {

// "assertion failed: `(left == right)`" naming both values and what they are.
inline void check_eq(size_t left, size_t right, const char* what) {
  if (left != right)
    fatal(std::string("assertion failed: `(left == right)`: ") + what + "\n  left: `" +
          std::to_string(left) + "`,\n right: `" + std::to_string(right) + "`");
}

inline size_t checked_div(size_t a, size_t b, const char* what) {
  if (b == 0) fatal(std::string("attempt to divide by zero: ") + what);
  return a / b;
}

// The smallest e with 2^e >= x (0 for x <= 1).
inline unsigned ceil_log2(size_t x) {
  unsigned e = 0;
  while ((size_t{1} << e) < x) ++e;
  return e;
}

// A written buffer must not share its storage with another argument: the storage lock is not
// reentrant, so the call could only deadlock.
template <typename A, typename B>
void check_distinct(const A& written, const B& other, const char* op) {
  if (static_cast<const void*>(written.storage_id()) == static_cast<const void*>(other.storage_id()))
    fatal(std::string(op) + ": the written buffer \"" + written.name() +
          "\" shares its storage with another argument \"" + other.name() + "\"");
}

}  // namespace ornix::hal_detail
