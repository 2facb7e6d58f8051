// The built-in guest program: the "OXBF" container of guest/ornix-guest.oxbf, carried in the
// executable so that its image id is the same on every machine.
#pragma once

#include <cstdint>
#include <span>

namespace ornix {

std::span<const uint8_t> builtin_guest_program();

}  // namespace ornix
