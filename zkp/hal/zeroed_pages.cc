#include "zkp/hal/zeroed_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace ornix {
namespace {

size_t round_to_huge(size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

}  // namespace

void* allocate_zeroed(size_t bytes) {
  if (bytes < kHugeBlockBytes) return std::calloc(bytes, 1);
  const size_t len = round_to_huge(bytes);
  if (len < bytes) return nullptr;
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

void free_zeroed(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kHugeBlockBytes) {
    std::free(block);
    return;
  }
  munmap(block, round_to_huge(bytes));
}

}  // namespace ornix
