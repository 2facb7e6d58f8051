/*
 * Converts receipt words to and from their little-endian byte form. One direction builds the bytes
 * by shifting. The other byte-swaps raw-read words, and does so only on a big-endian host.
 */
#include "host/files.h"

#include <bit>

namespace ornix {

std::vector<uint8_t> words_to_le_bytes(std::span<const uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
  return out;
}

void le_words_in_place(std::span<uint32_t> words) {
  if constexpr (std::endian::native == std::endian::big)
    for (uint32_t& w : words) w = __builtin_bswap32(w);
}

}  // namespace ornix
