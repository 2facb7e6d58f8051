// Zero-filled memory for compute buffers. Blocks of at least kHugeBlockBytes are mapped
// directly, aligned to 2 MiB and marked for transparent huge pages, so that first touches
// fault one 2 MiB page instead of 512 small ones; smaller blocks come from calloc.
#pragma once

#include <cstddef>

namespace ornix {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;
inline constexpr size_t kHugeBlockBytes = size_t{4} << 20;

// A block of `bytes` zero bytes, or nullptr when the system has no memory for it.
void* allocate_zeroed(size_t bytes);

// Returns a block from allocate_zeroed; `bytes` must be the size it was asked for.
void free_zeroed(void* block, size_t bytes);

}  // namespace ornix
