/*
 * Maps a po2 from 14 to 18 to the bytes of its embedded xz stream. The begin and end symbols are
 * declared here with C linkage and defined outside this file, in the linked data.
 */
#include <string>

#include "circuit-keccak/lift/programs/keccak_lift_programs.h"
#include "common/fatal.h"

// Declares one po2's pair of symbols; the token paste makes names such as
// ornix_keccak_lift_14_begin and ornix_keccak_lift_14_end.
#define ORNIX_KECCAK_LIFT_STREAM(po2)                                \
  extern "C" const uint8_t ornix_keccak_lift_##po2##_begin[];       \
  extern "C" const uint8_t ornix_keccak_lift_##po2##_end[];
ORNIX_KECCAK_LIFT_STREAM(14)
ORNIX_KECCAK_LIFT_STREAM(15)
ORNIX_KECCAK_LIFT_STREAM(16)
ORNIX_KECCAK_LIFT_STREAM(17)
ORNIX_KECCAK_LIFT_STREAM(18)

namespace ornix::circuit::keccak {
namespace {

// The length is end minus begin, so end must not lie before begin.
std::span<const uint8_t> between(const uint8_t* begin, const uint8_t* end) {
  return {begin, static_cast<size_t>(end - begin)};
}

}  // namespace

std::span<const uint8_t> keccak_lift_stream(uint32_t po2) {
  switch (po2) {
    case 14: return between(ornix_keccak_lift_14_begin, ornix_keccak_lift_14_end);
    case 15: return between(ornix_keccak_lift_15_begin, ornix_keccak_lift_15_end);
    case 16: return between(ornix_keccak_lift_16_begin, ornix_keccak_lift_16_end);
    case 17: return between(ornix_keccak_lift_17_begin, ornix_keccak_lift_17_end);
    case 18: return between(ornix_keccak_lift_18_begin, ornix_keccak_lift_18_end);
    // A po2 outside 14..18 stops the process through fatal; it never returns an empty span.
    default: fatal("no Keccak lift stream for po2 " + std::to_string(po2));
  }
}

}  // namespace ornix::circuit::keccak
