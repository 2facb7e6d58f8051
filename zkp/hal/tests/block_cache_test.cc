// The cache of released blocks: reuse of the shortest block that fits (split, the rest kept or
// released), its count in the tracker, the bound under the live peak, and reuse through the
// allocation functions and tracked vectors.
#include "zkp/hal/block_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "zkp/hal/tracked_vec.h"
#include "zkp/hal/zeroed_pages.h"

namespace ornix {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Blocks are stand-in addresses; releases are recorded instead of unmapped.
std::vector<std::pair<void*, size_t>>& released() {
  static std::vector<std::pair<void*, size_t>> r;
  return r;
}
void record_release(void* block, size_t len) { released().emplace_back(block, len); }
void* fake_block(uintptr_t n) { return reinterpret_cast<void*>(n << 21); }

struct BlockCacheTest : ::testing::Test {
  void SetUp() override { released().clear(); }
  MemoryTracker tracker;
};

TEST_F(BlockCacheTest, TakesTheShortestBlockThatFitsAndCountsKeptBytes) {
  BlockCache cache(tracker, record_release, 4 * kMiB);
  cache.put(fake_block(1), 8 * kMiB);
  cache.put(fake_block(2), 4 * kMiB);
  cache.put(fake_block(3), 32 * kMiB);
  EXPECT_EQ(tracker.cached(), int64_t(44 * kMiB));
  EXPECT_EQ(tracker.total(), 0);
  EXPECT_EQ(cache.take(64 * kMiB), nullptr);
  // An exact length comes back whole.
  EXPECT_EQ(cache.take(8 * kMiB), fake_block(1));
  EXPECT_EQ(cache.kept_bytes(), 36 * kMiB);
  // 6 MiB fit only the 32 MiB block: its front is taken, the 26 MiB behind it stay kept.
  EXPECT_EQ(cache.take(6 * kMiB), fake_block(3));
  EXPECT_EQ(cache.kept_bytes(), 30 * kMiB);
  EXPECT_EQ(tracker.cached(), int64_t(30 * kMiB));
  EXPECT_EQ(cache.take(26 * kMiB), static_cast<char*>(fake_block(3)) + 6 * kMiB);
  // A remainder shorter than the least kept length is released at once.
  cache.put(fake_block(4), 10 * kMiB);
  EXPECT_EQ(cache.take(8 * kMiB), fake_block(4));
  ASSERT_EQ(released().size(), 1u);
  EXPECT_EQ(released()[0], std::make_pair(static_cast<void*>(static_cast<char*>(fake_block(4)) + 8 * kMiB), 2 * kMiB));
  EXPECT_EQ(cache.kept_bytes(), 4 * kMiB);
  EXPECT_EQ(tracker.cached(), int64_t(4 * kMiB));
  cache.clear();
  EXPECT_EQ(tracker.cached(), 0);
  ASSERT_EQ(released().size(), 2u);
  EXPECT_EQ(released()[1], std::make_pair(fake_block(2), 4 * kMiB));
}

TEST_F(BlockCacheTest, KeepsLiveAndKeptBytesWithinThePeak) {
  BlockCache cache(tracker, record_release);
  // The live buffers once needed 64 MiB; 16 MiB are live now and 40 MiB kept.
  tracker.add(64 * kMiB);
  tracker.sub(48 * kMiB);
  cache.put(fake_block(1), 8 * kMiB);
  cache.put(fake_block(2), 24 * kMiB);
  cache.put(fake_block(3), 8 * kMiB);
  // 16 live + 40 kept + 4 new = 60 fits under 64: nothing goes.
  cache.make_room(4 * kMiB);
  EXPECT_TRUE(released().empty());
  // 16 live + 20 new leave room for 28 kept: the largest block goes first.
  cache.make_room(20 * kMiB);
  ASSERT_EQ(released().size(), 1u);
  EXPECT_EQ(released()[0].second, 24 * kMiB);
  EXPECT_EQ(cache.kept_bytes(), 16 * kMiB);
  // A new block beyond the peak: nothing may be kept.
  cache.make_room(60 * kMiB);
  EXPECT_EQ(cache.kept_bytes(), 0u);
  EXPECT_EQ(released().size(), 3u);
  EXPECT_EQ(tracker.cached(), 0);
  EXPECT_EQ(tracker.peak(), int64_t(64 * kMiB));
}

TEST(HugeBlockReuse, ReleasedBlocksServeTheSameLengthZeroedOrAsLeft) {
  const size_t bytes = kHugeBlockBytes + 3 * kHugePageBytes + 100;
  const int64_t mapped_before = MemoryTracker::global().mapped();
  auto* p = static_cast<uint8_t*>(allocate_zeroed(bytes));
  ASSERT_NE(p, nullptr);
  // A fresh mapping is counted in whole huge pages; reuse below maps nothing more.
  EXPECT_EQ(MemoryTracker::global().mapped() - mapped_before, int64_t(kHugeBlockBytes + 4 * kHugePageBytes));
  std::memset(p, 0xC3, bytes);
  const int64_t cached_before = MemoryTracker::global().cached();
  free_block(p, bytes);
  EXPECT_GT(MemoryTracker::global().cached(), cached_before);

  // A request of another length within the same huge pages takes the same block, zeroed.
  auto* q = static_cast<uint8_t*>(allocate_zeroed(bytes - 50));
  EXPECT_EQ(q, p);
  for (size_t i = 0; i < bytes - 50; i += 4093) ASSERT_EQ(q[i], 0) << i;
  EXPECT_EQ(q[bytes - 51], 0);
  std::memset(q, 0x3C, bytes - 50);
  free_block(q, bytes - 50);

  // For overwriting, the block comes back as it was left.
  auto* r = static_cast<uint8_t*>(allocate_for_overwrite(bytes));
  EXPECT_EQ(r, p);
  EXPECT_EQ(r[12345], 0x3C);
  free_block(r, bytes);

  // A shorter request takes the front of the block; the rest serves another request.
  auto* front = static_cast<uint8_t*>(allocate_for_overwrite(kHugeBlockBytes));
  EXPECT_EQ(front, p);
  auto* back = static_cast<uint8_t*>(allocate_zeroed(3 * kHugePageBytes));
  EXPECT_EQ(back, p + kHugeBlockBytes);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[3 * kHugePageBytes - 1], 0);
  free_block(front, kHugeBlockBytes);
  free_block(back, 3 * kHugePageBytes);
  EXPECT_EQ(MemoryTracker::global().mapped() - mapped_before, int64_t(kHugeBlockBytes + 4 * kHugePageBytes));
}

TEST(HugeBlockReuse, TrackedVectorsReuseReleasedStorage) {
  const size_t n = kHugeBlockBytes / sizeof(uint32_t) + 7;
  const uint32_t* first = nullptr;
  {
    TrackedVec<uint32_t> v(n);
    first = v.data();
    for (size_t i = 0; i < n; i += 1000) v.data()[i] = 0xFFFFFFFF;
  }
  const int64_t live = MemoryTracker::global().total();
  TrackedVec<uint32_t> again(n);
  EXPECT_EQ(again.data(), first);
  EXPECT_EQ(MemoryTracker::global().total() - live, int64_t(n * sizeof(uint32_t)));
  for (size_t i = 0; i < n; i += 1000) ASSERT_EQ(again.data()[i], 0u) << i;
}

}  // namespace
}  // namespace ornix
