// Broken invariants: a message on stderr and exit status 101.
#pragma once

#include <string_view>

namespace ornix {

[[noreturn]] void fatal(std::string_view message);

}  // namespace ornix

#define ORNIX_CHECK(cond, msg)         \
  do {                                 \
    if (!(cond)) ::ornix::fatal(msg);  \
  } while (0)
