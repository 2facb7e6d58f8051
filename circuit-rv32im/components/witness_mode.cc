/*
 * Formats a failed zero check as the cycle in brackets plus the location text and throws it; a
 * null location adds nothing.
 */
#include "circuit-rv32im/components/witness_mode.h"

#include <stdexcept>
#include <string>

namespace ornix::circuit::rv32im_v2::components {

void throw_eqz_failure(uint64_t cycle, const char* location) {
  std::string text = "[" + std::to_string(cycle) + "]: eqz failure at: ";
  if (location != nullptr) text += location;
  throw std::runtime_error(text);
}

}  // namespace ornix::circuit::rv32im_v2::components
