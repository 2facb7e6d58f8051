/*
 * Encodes, decodes and hashes the pair of pc and Merkle root. The word codec writes pc as four
 * byte-sized words and then the root as sixteen half-words, 20 words in total. The digest takes pc
 * as a single word.
 */
#include "binfmt/system_state.h"

#include "binfmt/digest_codec.h"
#include "zkp/core/hash/tagged_struct.h"

namespace ornix {

void SystemState::encode(std::vector<uint32_t>& out) const {
  out.push_back(pc & 0xFF);
  out.push_back((pc >> 8) & 0xFF);
  out.push_back((pc >> 16) & 0xFF);
  out.push_back(pc >> 24);
  digest_encode_halfwords(merkle_root, out);
}

DecodeResult<SystemState> SystemState::decode(WordQueue& queue) {
  if (queue.size() < 4) return DecodeError::EndOfStream;
  uint32_t b[4];
  queue.pop_front(4, b);
  SystemState s;
  // Bits above the low byte of each pc word are masked off, not rejected.
  s.pc = (b[0] & 0xFF) | (b[1] & 0xFF) << 8 | (b[2] & 0xFF) << 16 | (b[3] & 0xFF) << 24;
  auto root = digest_decode_halfwords(queue);
  // A failure in the root returns after the four pc words have already been removed from the
  // queue.
  if (!root.ok()) return root.error();
  s.merkle_root = root.value();
  return s;
}

Digest SystemState::digest() const {
  const Digest downs[1] = {merkle_root};
  const uint32_t data[1] = {pc};
  return tagged_struct("ornix.SystemState", downs, data);
}

}  // namespace ornix
