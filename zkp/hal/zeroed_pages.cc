#include "zkp/hal/zeroed_pages.h"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ornix {
namespace {

size_t round_to_huge(size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

void* map_huge(size_t len) {
  // Over-map by one huge page, then trim both ends to a 2 MiB-aligned range.
  const size_t span = len + kHugePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
  if (start > base) munmap(raw, start - base);
  const size_t tail = base + span - (start + len);
  if (tail > 0) munmap(reinterpret_cast<void*>(start + len), tail);
  void* block = reinterpret_cast<void*>(start);
  // Advice only: where the kernel has huge pages disabled the block still works with small ones.
  madvise(block, len, MADV_HUGEPAGE);
  return block;
}

void unmap_huge(void* block, size_t len) { munmap(block, len); }

// Zeroes a reused block on all threads, as the page faults of a fresh one would have. The work
// is isolated so that a caller inside a parallel region never picks up unrelated tasks here.
void zero_in_parallel(void* block, size_t bytes) {
  auto* p = static_cast<unsigned char*>(block);
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(tbb::blocked_range<size_t>(0, bytes, kHugePageBytes),
                      [&](const tbb::blocked_range<size_t>& r) { std::memset(p + r.begin(), 0, r.size()); });
  });
}

void* allocate_huge(size_t bytes, bool zero) {
  const size_t len = round_to_huge(bytes);
  if (len < bytes) return nullptr;
  BlockCache& cache = huge_block_cache();
  if (void* block = cache.take(len)) {
    if (zero) zero_in_parallel(block, bytes);
    return block;
  }
  cache.make_room(len);
  void* block = map_huge(len);
  if (block != nullptr) MemoryTracker::global().add_mapped(static_cast<int64_t>(len));
  return block;
}

}  // namespace

BlockCache& huge_block_cache() {
  static BlockCache* cache = new BlockCache(MemoryTracker::global(), unmap_huge, kHugeBlockBytes);
  return *cache;
}

void* allocate_zeroed(size_t bytes) {
  if (bytes < kHugeBlockBytes) return std::calloc(bytes, 1);
  return allocate_huge(bytes, true);
}

void* allocate_for_overwrite(size_t bytes) {
  if (bytes < kHugeBlockBytes) return std::malloc(bytes == 0 ? 1 : bytes);
  return allocate_huge(bytes, false);
}

void free_block(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kHugeBlockBytes) {
    std::free(block);
    return;
  }
  huge_block_cache().put(block, round_to_huge(bytes));
}

}  // namespace ornix
