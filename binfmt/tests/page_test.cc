/*
 * Exercises PageRef, a reference-counted handle to a page. Words are stored little-endian, and
 * make_mut writes in place while the handle is the only holder but copies the page first when it
 * is shared. The last holder keeps the page alive, and copies may be made and dropped on many
 * threads at once. The zero-digest cache must be built once and shared by all concurrent first
 * callers.
 */
#include "binfmt/page.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "binfmt/zero_digests.h"

namespace ornix {
namespace {

TEST(Page, WordsAreLittleEndian) {
  PageRef p = PageRef::zeroed();
  // Word 255 is the page's last, bytes 1020 to 1023, low byte first.
  p.make_mut().set_word(255, 0x11223344);
  EXPECT_EQ(p->bytes[1020], 0x44);
  EXPECT_EQ(p->bytes[1023], 0x11);
  EXPECT_EQ(p->word(255), 0x11223344u);
  EXPECT_FALSE(p->is_zero());
}

TEST(Page, CopyOnWriteLeavesOtherHoldersAlone) {
  PageRef a = PageRef::zeroed();
  const Page* original = a.get();
  a.make_mut().set_word(0, 1);
  EXPECT_EQ(a.get(), original) << "a unique handle writes in place";

  PageRef b = a;
  EXPECT_EQ(a.use_count(), 2u);
  EXPECT_FALSE(a.is_unique());
  page_make_mut(b).set_word(0, 2);
  EXPECT_NE(b.get(), original) << "a shared page is copied before the write";
  EXPECT_EQ(a->word(0), 1u);
  EXPECT_EQ(b->word(0), 2u);
  EXPECT_TRUE(a.is_unique());
  EXPECT_TRUE(b.is_unique());
}

TEST(Page, LastHolderKeepsThePageAlive) {
  PageRef b;
  {
    PageRef a = PageRef::zeroed();
    a.make_mut().set_word(7, 99);
    b = a;
  }
  EXPECT_TRUE(b.is_unique());
  EXPECT_EQ(b->word(7), 99u);
  PageRef moved = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(moved->word(7), 99u);
}

TEST(Page, HandlesCrossThreads) {
  PageRef shared = PageRef::zeroed();
  shared.make_mut().set_word(3, 5);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([shared] {
      for (int i = 0; i < 10000; ++i) {
        PageRef copy = shared;
        ASSERT_EQ(copy->word(3), 5u);
      }
    });
  for (auto& t : threads) t.join();
  // Each thread's captured copy is gone once the thread is joined, so the count is back to one.
  EXPECT_TRUE(shared.is_unique());
}

TEST(ZeroDigestCache, BuiltOnceForConcurrentFirstCallers) {
  std::vector<const ZeroDigestCache*> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = &init_zero_digest_cache(); });
  for (auto& t : threads) t.join();
  for (const auto* c : seen) EXPECT_EQ(c, seen[0]);
  EXPECT_TRUE(seen[0]->page->is_zero());
}

}  // namespace
}  // namespace ornix
