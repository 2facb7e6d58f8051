// The machine state a segment starts from and ends in: pc and the memory's Merkle root.
#pragma once

#include <cstdint>
#include <vector>

#include "binfmt/decode_error.h"
#include "core/digest.h"
#include "core/word_queue.h"

namespace ornix {

struct SystemState {
  uint32_t pc = 0;
  Digest merkle_root;

  static constexpr size_t kEncodedWords = 20;

  // Appends 20 words: the four bytes of pc (low first), then merkle_root as 16 half-words.
  void encode(std::vector<uint32_t>& out) const;
  // Fewer than 4 words: EndOfStream, queue untouched. Otherwise the 4 pc words are removed
  // (only their low 8 bits count) and the root is decoded as 16 half-words.
  static DecodeResult<SystemState> decode(WordQueue& queue);

  // tagged_struct("ornix.SystemState", downs [merkle_root], data [pc]).
  Digest digest() const;

  bool operator==(const SystemState&) const = default;
};

}  // namespace ornix
