/*
 * Packs the eight 32-bit digest words into sixteen 16-bit half-words, low half first, and unpacks
 * them, rejecting any half-word above 0xFFFF.
 */
#include "binfmt/digest_codec.h"

#include <array>

namespace ornix {

void digest_encode_halfwords(const Digest& d, std::vector<uint32_t>& out) {
  for (uint32_t w : d.words) {
    out.push_back(w & 0xFFFF);
    out.push_back(w >> 16);
  }
}

DecodeResult<Digest> digest_decode_halfwords(WordQueue& queue) {
  if (queue.size() < kDigestHalfwords) return DecodeError::EndOfStream;
  std::array<uint32_t, kDigestHalfwords> h;
  queue.pop_front(h.size(), h.data());
  Digest d;
  for (size_t i = 0; i < 8; ++i) {
    const uint32_t lo = h[2 * i], hi = h[2 * i + 1];
    if (lo > 0xFFFF || hi > 0xFFFF) return DecodeError::OutOfRange;
    // For example lo 0x5678 and hi 0x1234 give the word 0x12345678.
    d.words[i] = lo | hi << 16;
  }
  return d;
}

}  // namespace ornix
