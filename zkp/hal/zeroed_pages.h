// Memory for compute buffers. Blocks of at least kHugeBlockBytes are mapped directly, aligned to
// 2 MiB and marked for transparent huge pages, so that first touches fault one 2 MiB page
// instead of 512 small ones; smaller blocks come from the C heap. Released large blocks go to
// the block cache (block_cache.h) and serve later requests that fit in them.
#pragma once

#include <cstddef>

#include "zkp/hal/block_cache.h"

namespace ornix {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;
inline constexpr size_t kHugeBlockBytes = size_t{4} << 20;

// A block of `bytes` zero bytes, or nullptr when the system has no memory for it.
void* allocate_zeroed(size_t bytes);

// A block of `bytes` bytes of unspecified contents (zero when fresh, a previous owner's words
// when reused), for buffers whose every element is written before it is read; or nullptr.
void* allocate_for_overwrite(size_t bytes);

// Returns a block from either allocation; `bytes` must be the size it was asked for.
void free_block(void* block, size_t bytes);

// The cache of released large blocks, counted by MemoryTracker::global(); never destroyed.
BlockCache& huge_block_cache();

}  // namespace ornix
