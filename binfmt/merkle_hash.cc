/*
 * Computes the Poseidon2 digests of the memory Merkle tree. A page's leaf digest comes from
 * absorbing its words as half-words, one block at a time. An inner digest comes from one
 * permutation over a pair of children. The single-input and batched functions share the same
 * helpers for filling a state and reading out its digest, so a batch gives the same results as
 * calling the single-input function on each input. The batched versions hold up to 64 states on
 * the stack and permute them together.
 */
#include "binfmt/merkle_hash.h"

#include <algorithm>
#include <array>

#include "common/fatal.h"
#include "zkp/core/hash/poseidon2.h"

namespace ornix {
namespace {

// Only state elements 0..7 become the digest, each read back through as_u32; the remaining
// elements are dropped.
Digest digest_of(const Poseidon2State& s) {
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = s[i].as_u32();
  return d;
}

// Loads block b of the page (8 words, 16 half-words) into state elements 0..15.
void absorb_block(Poseidon2State& s, const Page& page, uint32_t b) {
  // Each word is split into its low and high 16 bits, so no element gets a value above 0xFFFF. For
  // example, word 0x00020001 fills two elements with 1 and 2. Elements 16 and up are never written
  // here, so they carry the previous permutation's output into the next block.
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t u = page.word(8 * b + k);
    s[2 * k] = Fp(u & 0xFFFF);
    s[2 * k + 1] = Fp(u >> 16);
  }
}

Poseidon2State node_state(const Digest& left, const Digest& right) {
  // Value-initialisation leaves elements 16 and up at zero, since the loop below writes only
  // 0..15.
  Poseidon2State s{};
  for (size_t i = 0; i < 8; ++i) {
    s[i] = Fp(right.words[i]);  // Fp(n) reduces n mod p
    s[8 + i] = Fp(left.words[i]);
  }
  return s;
}

}  // namespace

Digest page_digest(const Page& page) {
  Poseidon2State s{};
  // With kPageWords / 8 = 32 blocks, block b covers words 8b..8b+7, so all 256 words are absorbed,
  // one permutation per block.
  for (uint32_t b = 0; b < kPageWords / 8; ++b) {
    absorb_block(s, page, b);
    poseidon2_permute(s);
  }
  return digest_of(s);
}

Digest node_digest(const Digest& left, const Digest& right) {
  Poseidon2State s = node_state(left, right);
  poseidon2_permute(s);
  return digest_of(s);
}

// Inputs are hashed in groups whose states fit in a small stack buffer; each group runs the
// batched permutation (8 states per AVX2 pass where available).
constexpr size_t kGroup = 64;

void page_digests(std::span<const Page* const> pages, std::span<Digest> out) {
  ORNIX_CHECK(pages.size() == out.size(), "page_digests: length mismatch");
  std::array<Poseidon2State, kGroup> states;
  for (size_t base = 0; base < pages.size(); base += kGroup) {
    // n is kGroup for every full group and the remainder for the last one. For example, 130 pages
    // run as groups of 64, 64 and 2. Empty spans skip the loop.
    const size_t n = std::min(kGroup, pages.size() - base);
    // The array is reused across groups and absorb_block overwrites only elements 0..15, so each
    // state must be reset to zero here.
    for (size_t i = 0; i < n; ++i) states[i] = Poseidon2State{};
    // Blocks form the outer loop, so each batched permutation moves every state of the group
    // forward by the same block. This matches page_digest for each page.
    for (uint32_t b = 0; b < kPageWords / 8; ++b) {
      for (size_t i = 0; i < n; ++i) absorb_block(states[i], *pages[base + i], b);
      poseidon2_permute_batch(states.data(), n);
    }
    for (size_t i = 0; i < n; ++i) out[base + i] = digest_of(states[i]);
  }
}

void node_digests(std::span<const Digest> left, std::span<const Digest> right, std::span<Digest> out) {
  ORNIX_CHECK(left.size() == out.size() && right.size() == out.size(), "node_digests: length mismatch");
  std::array<Poseidon2State, kGroup> states;
  for (size_t base = 0; base < out.size(); base += kGroup) {
    const size_t n = std::min(kGroup, out.size() - base);
    // node_state returns a complete state, so no reset is needed between groups.
    for (size_t i = 0; i < n; ++i) states[i] = node_state(left[base + i], right[base + i]);
    poseidon2_permute_batch(states.data(), n);
    for (size_t i = 0; i < n; ++i) out[base + i] = digest_of(states[i]);
  }
}

}  // namespace ornix
