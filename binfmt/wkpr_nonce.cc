/*
 * Decodes a work-claim nonce from 16 half-words of a word queue and formats it for debugging. The
 * count is checked before anything is popped, so a short queue stays intact.
 */
#include "binfmt/wkpr_nonce.h"

namespace ornix {

DecodeResult<WkprNonce> wkpr_value_decode(WordQueue& queue) {
  if (queue.size() < 16) return DecodeError::EndOfStream;
  uint32_t h[16];
  queue.pop_front(16, h);
  for (uint32_t w : h)
    if (w > 0xFFFF) return DecodeError::OutOfRange;
  WkprNonce n;
  // Half-words pair low first: h0 and h1 make segment, h2 to h5 make job, and h6 to h15 make the
  // five log words.
  n.segment = h[0] | h[1] << 16;
  n.job = uint64_t(h[2]) | uint64_t(h[3]) << 16 | uint64_t(h[4]) << 32 | uint64_t(h[5]) << 48;
  for (size_t i = 0; i < 5; ++i) n.log[i] = h[6 + 2 * i] | h[7 + 2 * i] << 16;
  return n;
}

std::string WkprNonce::debug_string() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Walks log from its most significant word, dropping leading zero nibbles; an all-zero log
  // prints as "0".
  for (size_t i = log.size(); i-- > 0;)
    for (int shift = 28; shift >= 0; shift -= 4) {
      const uint32_t nibble = (log[i] >> shift) & 0xF;
      if (hex.empty() && nibble == 0) continue;
      hex.push_back(kHex[nibble]);
    }
  if (hex.empty()) hex = "0";
  return "WkprNonce { log: 0x" + hex + ", job: " + std::to_string(job) +
         ", segment: " + std::to_string(segment) + " }";
}

}  // namespace ornix
