// Digests in circuit word streams: 16 half-words, low then high 16 bits of each word.
#pragma once

#include <cstdint>
#include <vector>

#include "binfmt/decode_error.h"
#include "core/digest.h"
#include "core/word_queue.h"

namespace ornix {

inline constexpr size_t kDigestHalfwords = 16;

// Appends w & 0xFFFF, then w >> 16, for each of the eight words in order.
void digest_encode_halfwords(const Digest& d, std::vector<uint32_t>& out);

// Removes 16 half-words from the front of the queue. Fewer than 16 words: EndOfStream and the
// queue is untouched. A word above 0xFFFF: OutOfRange, with all 16 words removed.
DecodeResult<Digest> digest_decode_halfwords(WordQueue& queue);

}  // namespace ornix
