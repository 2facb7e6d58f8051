/*
 * Returns the byte range between two externally defined begin and end symbols as a read-only span
 * of the built-in guest program, without copying. Its length is the difference of the two
 * pointers.
 */
#include "zkvm/host/server/exec/builtin_guest.h"

extern "C" const uint8_t ornix_builtin_guest_begin[];
extern "C" const uint8_t ornix_builtin_guest_end[];

namespace ornix {

std::span<const uint8_t> builtin_guest_program() {
  return {ornix_builtin_guest_begin, static_cast<size_t>(ornix_builtin_guest_end - ornix_builtin_guest_begin)};
}

}  // namespace ornix
