/*
 * Reports a broken invariant: it flushes stdout, writes the message to stderr, removes registered
 * temporaries, then exits with status 101.
 */
#include "common/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "common/temp_dir_registry.h"

namespace ornix {

void fatal(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  clean_up_at_process_end();  // _Exit skips their owners
  std::_Exit(101);
}

}  // namespace ornix
