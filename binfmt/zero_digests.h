// The process-wide zero-digest cache: the digest of an all-zero subtree at each depth of the
// memory image's Merkle tree, and the shared all-zero page. Built once on first use.
#pragma once

#include <array>
#include <cstdint>

#include "binfmt/page.h"
#include "core/digest.h"

namespace ornix {

inline constexpr uint32_t kMerkleLeafDepth = 22;

struct ZeroDigestCache {
  // digests[d]: a node of depth d whose subtree holds only zero bytes; [22] is a zero page.
  std::array<Digest, kMerkleLeafDepth + 1> digests;
  PageRef page;  // 1024 zero bytes, never written
};

// Builds the cache on the first call (one caller builds, concurrent callers wait); afterwards
// returns it without locking. A failed build stops the process and poisons the cache.
const ZeroDigestCache& init_zero_digest_cache();

inline const Digest& zero_digest(uint32_t depth) { return init_zero_digest_cache().digests[depth]; }
inline const PageRef& zero_page() { return init_zero_digest_cache().page; }

}  // namespace ornix
