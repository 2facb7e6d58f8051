// The two Poseidon2 hashes of the memory image's Merkle tree.
#pragma once

#include <span>

#include "binfmt/page.h"
#include "core/digest.h"

namespace ornix {

// A sponge over the page's 512 half-words: 32 blocks of 16 overwrite state elements 0..15,
// each followed by one permutation; the digest is state elements 0..7, canonical.
Digest page_digest(const Page& page);

// One permutation of [right (8 words), left (8 words), 8 zeros], each word taken mod p;
// the digest is state elements 0..7, canonical. The right child comes first.
Digest node_digest(const Digest& left, const Digest& right);

// The same hashes for many inputs at once: out[i] = page_digest(*pages[i]), and
// out[i] = node_digest(left[i], right[i]). Spans of one call have equal lengths.
void page_digests(std::span<const Page* const> pages, std::span<Digest> out);
void node_digests(std::span<const Digest> left, std::span<const Digest> right, std::span<Digest> out);

}  // namespace ornix
