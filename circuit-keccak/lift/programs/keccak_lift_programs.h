// The Keccak lift programs carried in the executable: per po2 from 14 to 18 the xz stream of
// the encoded program, its length in words and its "poseidon2" control id, as the generator
// made them (the table is committed; a test regenerates and compares).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/digest.h"

namespace ornix::circuit::keccak {

struct KeccakLiftEntry {
  uint32_t po2;
  size_t words;  // of the encoded program
  Digest control_id;
};

#include "circuit-keccak/lift/programs/keccak_lift_ids.inc"

// The xz stream of the program for po2 14 to 18; fatal for any other po2.
std::span<const uint8_t> keccak_lift_stream(uint32_t po2);

}  // namespace ornix::circuit::keccak
