/*
 * Writes one warning line to standard error, ends it with a newline, and flushes it at once.
 */
#include "zkvm/host/server/prove/warnings.h"

#include <cstdio>

namespace ornix {

void warning_line(std::string_view line) {
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace ornix
