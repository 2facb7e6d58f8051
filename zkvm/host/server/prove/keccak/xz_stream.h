// Decoding of the xz streams that carry the Keccak recursion programs: a stream of known
// decoded length straight into a zero-filled word buffer of that length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace ornix {

// Fills `words` words from the stream. A stream that stops advancing while input remains is
// "corrupt xz stream"; one whose input ends before the decoder reports its end is "premature
// eof"; one that ends before the buffer is full is "failed to fill whole buffer"; the
// decoder's own errors are named. Bytes past the buffer are not read.
Result<std::vector<uint32_t>> decode_xz_words(std::span<const uint8_t> stream, size_t words);

}  // namespace ornix
