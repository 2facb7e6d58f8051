/*
 * Formats the eight digest words as zero-padded hex, comma-separated, inside Digest{{...}}.
 */
#include "circuit-recursion/gen/digest_literal.h"

#include <cstdio>

namespace ornix::recursion {

std::string digest_literal(const Digest& d) {
  std::string s = "Digest{{";
  char buf[16];
  for (size_t i = 0; i < 8; ++i) {
    std::snprintf(buf, sizeof buf, "%s0x%08x", i ? ", " : "", d.words[i]);
    s += buf;
  }
  return s + "}}";
}

}  // namespace ornix::recursion
