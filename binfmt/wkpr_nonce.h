// The 256-bit nonce of a work claim, decoded from 16 half-words of a word stream.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "binfmt/decode_error.h"
#include "core/word_queue.h"

namespace ornix {

struct WkprNonce {
  std::array<uint32_t, 5> log{};  // bits 96 to 255, least significant word first
  uint64_t job = 0;               // bits 32 to 95
  uint32_t segment = 0;           // bits 0 to 31

  // "WkprNonce { log: 0x.., job: N, segment: N }", log in hexadecimal without leading zeros.
  std::string debug_string() const;

  bool operator==(const WkprNonce&) const = default;
};

// Removes 16 half-words h0 ... h15, the nonce being the sum of hk * 2^(16k). Fewer than 16
// words: EndOfStream, queue untouched. A word above 0xFFFF: OutOfRange, all 16 removed.
DecodeResult<WkprNonce> wkpr_value_decode(WordQueue& queue);

}  // namespace ornix
