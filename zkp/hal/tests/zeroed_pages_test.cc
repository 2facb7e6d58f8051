// Zeroed blocks on both sides of the huge-page threshold, and tracked vectors built on them.
#include "zkp/hal/zeroed_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "zkp/hal/memory_tracker.h"
#include "zkp/hal/tracked_vec.h"

namespace ornix {
namespace {

TEST(ZeroedPages, BlocksAreZeroWritableAndHugeOnesAligned) {
  const size_t sizes[] = {1, 4096, kHugeBlockBytes - 1, kHugeBlockBytes, kHugeBlockBytes + 12345,
                          3 * kHugePageBytes + 1};
  for (size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<uint8_t*>(allocate_zeroed(bytes));
    ASSERT_NE(p, nullptr);
    if (bytes >= kHugeBlockBytes) { EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHugePageBytes, 0u); }
    // Spot checks at both ends and across page boundaries.
    for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[bytes - 1], 0);
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    free_block(p, bytes);
  }
}

TEST(ZeroedPages, FreshBlocksAreZeroAfterAReleasedDirtyOne) {
  // A block that was written and freed must not come back dirty.
  for (int round = 0; round < 3; ++round) {
    auto* p = static_cast<uint8_t*>(allocate_zeroed(kHugeBlockBytes));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < kHugeBlockBytes; i += 4096) ASSERT_EQ(p[i], 0) << round << " " << i;
    std::memset(p, 0xFF, kHugeBlockBytes);
    free_block(p, kHugeBlockBytes);
  }
}

TEST(ZeroedPages, LargeTrackedVectorsCountLogicalBytes) {
  const int64_t before = MemoryTracker::global().total();
  {
    TrackedVec<uint32_t> v(kHugeBlockBytes / 4 + 3);  // not a multiple of the huge page
    EXPECT_EQ(MemoryTracker::global().total() - before, int64_t(kHugeBlockBytes + 12));
    v.data()[v.size() - 1] = 7;
    TrackedVec<uint32_t> moved(std::move(v));
    EXPECT_EQ(moved.data()[moved.size() - 1], 7u);
  }
  EXPECT_EQ(MemoryTracker::global().total(), before);
}

}  // namespace
}  // namespace ornix
