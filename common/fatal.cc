#include "common/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace ornix {

void fatal(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace ornix
