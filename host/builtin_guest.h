// The built-in guest program, carried in the executable, and its image id, computed from the
// same container when the executable is built.
#pragma once

#include <cstdint>
#include <span>

#include "core/digest.h"
#include "zkvm/host/server/exec/builtin_guest.h"

namespace ornix {

inline std::span<const uint8_t> builtin_program_binary() { return builtin_guest_program(); }
// Every verification of the command line is against this id.
Digest builtin_image_id();

}  // namespace ornix
