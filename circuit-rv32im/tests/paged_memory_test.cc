/*
 * Checks a paged view of a memory image that charges paging cycles per segment. After reset a
 * segment stands at 10 cycles. The first load of a page pays for the page and for any Merkle
 * ancestors not yet paged in, and the first store pays the same again to page it out. commit hands
 * back the dirty pages plus the register page and keeps the Merkle nodes it touched, from which
 * compute_partial_image builds an image with the full id. Pages are shared with other holders and
 * copied on a segment's first store to them.
 */
#include "circuit-rv32im/execute/paged_memory.h"

#include <gtest/gtest.h>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;

// The image has one word at byte 0x20000, which is page 0x80, and the memory is reset to its
// opening 10 cycles.
std::unique_ptr<PagedMemory> fresh(bool tracing = false) {
  auto m = std::make_unique<PagedMemory>(ImageBuilder().word(0x20000, 0xAABBCCDD).build(), tracing);
  m->reset();
  return m;
}

// Word address of byte address a.
constexpr uint32_t W(uint32_t a) { return a / 4; }

// A page costs 322 and each of its 22 ancestors 13, so 322 + 22 * 13 = 608. A sibling page shares
// every ancestor and adds only 322. Page 0xFFFFFC00 shares only the root with page 0, so it adds
// 322 + 21 * 13. A page-out costs the same as the page-in.
TEST(PagedMemory, PagingCycleFigures) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, uint32_t>> ops;  // 'l' load / 's' store at byte address
    uint64_t cycles;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, 10},
      {"one load of untouched memory", {{'l', 0x20000}}, 10 + 608},
      {"load of the sibling page adds one page", {{'l', 0x20000}, {'l', 0x20400}}, 10 + 608 + 322},
      {"second loads add nothing", {{'l', 0x20000}, {'l', 0x20400}, {'l', 0x20004}, {'l', 0x20404}}, 10 + 608 + 322},
      {"first store after a load adds 608", {{'l', 0x20000}, {'s', 0x20000}}, 10 + 608 + 608},
      {"second store adds nothing", {{'l', 0x20000}, {'s', 0x20000}, {'s', 0x20010}}, 10 + 608 + 608},
      {"store to an untouched page", {{'s', 0x20000}}, 10 + 608 + 608},
      {"store to a sibling of a dirty page", {{'s', 0x20000}, {'s', 0x20400}}, 10 + 1216 + 322 + 322},
      {"far page shares only the root", {{'l', 0x0}, {'l', 0xFFFFFC00}}, 10 + 608 + 322 + 21 * 13},
      {"register words never page", {{'l', 0xFFFF0000}, {'s', 0xFFFF0084}, {'l', 0xFFFF00FC}}, 10},
      {"register page above the banks pages", {{'l', 0xFFFF0210}}, 10 + 608},
  };
  for (const Case& c : cases) {
    auto mp = fresh();
  PagedMemory& m = *mp;
    for (auto [op, addr] : c.ops) {
      // load and store take word addresses, hence W.
      if (op == 'l') ASSERT_TRUE(m.load(W(addr)).ok());
      else ASSERT_TRUE(m.store(W(addr), 7).ok());
    }
    EXPECT_EQ(m.paging_cycles(), c.cycles) << c.name;
  }
}

// Register writes go straight to the banks, yet commit still pays 10 + 608 + 608 to page the
// register page in and out; machine registers are its words 0 to 31, and user registers start at
// 32.
TEST(PagedMemory, CommitOfUntouchedSegmentPaysForRegisterPage) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  m.machine_regs()[3] = 0x33;
  m.user_regs()[4] = 0x44;
  std::map<uint32_t, PageRef> changed = m.commit();
  EXPECT_EQ(m.paging_cycles(), 1226u);
  ASSERT_EQ(changed.size(), 1u);
  ASSERT_TRUE(changed.contains(REGISTER_PAGE));
  EXPECT_EQ(changed[REGISTER_PAGE]->word(3), 0x33u);
  EXPECT_EQ(changed[REGISTER_PAGE]->word(32 + 4), 0x44u);
  // The leaf and its 22 ancestors.
  std::vector<uint32_t> expected;
  // Node n's parent is n >> 1, so the walk from the leaf ends at the root, 1.
  for (uint32_t n = MERKLE_LEAF_BASE + REGISTER_PAGE; n >= 1; n >>= 1) expected.push_back(n);
  EXPECT_EQ(m.touched_nodes(), expected);
  // The committed page is the same object as the one in the pages map.
  EXPECT_EQ(m.image_pages().at(REGISTER_PAGE).get(), changed[REGISTER_PAGE].get());
}

TEST(PagedMemory, CommitHoldsOnlyDirtyPages) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  ASSERT_TRUE(m.load(W(0x20000)).ok());
  ASSERT_TRUE(m.store(W(0x30000), 5).ok());
  std::map<uint32_t, PageRef> changed = m.commit();
  std::vector<uint32_t> keys;
  for (auto& [p, _] : changed) keys.push_back(p);
  // Only the stored page 0x30000 / 1024 = 0xC0 and the register page appear, in key order; page
  // 0x80 was only loaded and stays clean.
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x30000 / 1024, REGISTER_PAGE}));
}

TEST(PagedMemory, CopyOnWriteLeavesOtherHoldersUnchanged) {
  MemoryImage image = ImageBuilder().word(0x20000, 0x11).build();
  PageRef original = image.get_page(0x20000 / 1024).value();
  PagedMemory m(std::move(image), false);
  m.reset();
  ASSERT_TRUE(m.store(W(0x20000), 0x22).ok());
  // The store copied the page, so the PageRef taken from the image still reads 0x11.
  EXPECT_EQ(original->word(0), 0x11u);
  EXPECT_EQ(m.load(W(0x20000)).value(), 0x22u);
  // The pages map keeps the segment-start page until the commit.
  EXPECT_EQ(m.image_pages().at(0x80)->word(0), 0x11u);
  EXPECT_EQ(m.peek(W(0x20000)).value(), 0x22u);

  // After a commit the handed-out page is shared: the next segment's write copies it.
  std::map<uint32_t, PageRef> first = m.commit();
  // In the next segment the store copies again, so the page from the first commit keeps 0x22.
  m.reset();
  ASSERT_TRUE(m.store(W(0x20000), 0x33).ok());
  EXPECT_EQ(first.at(0x80)->word(0), 0x22u);
  EXPECT_EQ(m.load(W(0x20000)).value(), 0x33u);
}

TEST(PagedMemory, ZeroPageOfAbsentMemory) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  EXPECT_FALSE(m.image_pages().contains(0x1234));
  // With 256 words per page, word 0x1234 * 256 is the first word of page 0x1234; peek maps the
  // absent page to the shared zero page without paging it in.
  EXPECT_EQ(m.peek(0x1234 * 256).value(), 0u);
  EXPECT_TRUE(m.image_pages().contains(0x1234));
  EXPECT_EQ(m.paging_cycles(), 10u);  // peek charges nothing
  EXPECT_EQ(m.page_table_entry(0x1234), 0u);
  // A store to it copies; the shared zero page stays zero.
  ASSERT_TRUE(m.store(0x1234 * 256, 9).ok());
  EXPECT_EQ(m.image_pages().at(0x1234)->word(0), 0u);
  EXPECT_EQ(shared_zero_page()->word(0), 0u);
  EXPECT_EQ(m.load(0x1234 * 256).value(), 9u);
}

TEST(PagedMemory, PeekOfUnloadedPageShowsSegmentStart) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  // peek reads the segment-start contents and touches no Merkle node.
  EXPECT_EQ(m.peek(W(0x20000)).value(), 0xAABBCCDDu);
  EXPECT_EQ(m.touched_nodes().size(), 0u);
}

TEST(PagedMemory, AddressErrors) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  // Word addresses from 0x40000000 up fail; the last valid one, 0x3FFFFFFF, lies in page 0x3FFFFF,
  // and a load sets that page's table entry to 1.
  EXPECT_EQ(m.load(0x40000000).error().message(), "Invalid load address: $0x40000000");
  EXPECT_EQ(m.store(0x40000000, 1).error().message(), "Invalid store address: $0x40000000");
  EXPECT_EQ(m.peek(0xFFFFFFFF).error().message(), "Invalid peek address: $0xffffffff");
  EXPECT_TRUE(m.load(0x3FFFFFFF).ok());
  EXPECT_EQ(m.page_table_entry(0x3FFFFF), 1u);
}

TEST(PagedMemory, EventsFollowCostOrderAndOnlyWhenTracing) {
  auto tp = fresh(true);
  auto qp = fresh(false);
  PagedMemory& traced = *tp;
  PagedMemory& quiet = *qp;
  // Tracing changes only what is recorded, not the cost.
  for (PagedMemory* m : {&traced, &quiet}) ASSERT_TRUE(m->store(W(0x20000), 1).ok());
  EXPECT_EQ(traced.paging_cycles(), quiet.paging_cycles());
  EXPECT_TRUE(quiet.page_events().empty());
  std::vector<PageEvent> expected;
  // Each direction lists the page first and then its 22 ancestors, adding up to the 608 charged.
  expected.push_back({PAGE_EVENT_IN, 322});
  for (int i = 0; i < 22; ++i) expected.push_back({PAGE_EVENT_IN, 13});
  expected.push_back({PAGE_EVENT_OUT, 322});
  for (int i = 0; i < 22; ++i) expected.push_back({PAGE_EVENT_OUT, 13});
  EXPECT_EQ(traced.page_events(), expected);
  // Touched: the leaf first, then the ancestors, the root last.
  EXPECT_EQ(traced.touched_nodes().front(), MERKLE_LEAF_BASE + 0x80);
  EXPECT_EQ(traced.touched_nodes().back(), 1u);
  EXPECT_EQ(traced.touched_nodes().size(), 23u);
}

TEST(PagedMemory, ResetStartsAFreshSegmentButKeepsMemory) {
  auto mp = fresh();
  PagedMemory& m = *mp;
  ASSERT_TRUE(m.store(W(0x20000), 0x5A).ok());
  m.commit();
  // reset clears the cycle count, the touched nodes and the page table, but the committed 0x5A
  // survives, and reloading it costs 608 again.
  m.reset();
  EXPECT_EQ(m.paging_cycles(), 10u);
  EXPECT_TRUE(m.touched_nodes().empty());
  EXPECT_EQ(m.page_table_entry(0x80), 0u);
  EXPECT_EQ(m.load(W(0x20000)).value(), 0x5Au);
  EXPECT_EQ(m.paging_cycles(), 10u + 608);
}

// The loads touch page 0x80 and the zero page 0x140, and commit adds the register page; the
// partial image keeps exactly these three pages, drops page 0x80000000 / 1024, and still hashes to
// the full image id.
TEST(PagedMemory, PartialImageHasTheFullRoot) {
  MemoryImage full = ImageBuilder().word(0x20000, 1).word(0x80000000, 2).start(0x10000, 1).build();
  const Digest root = full.image_id();
  MemoryImage copy = full;
  PagedMemory m(std::move(copy), false);
  m.reset();
  ASSERT_TRUE(m.load(W(0x20000)).ok());
  ASSERT_TRUE(m.load(W(0x50000)).ok());  // a zero page
  m.commit();
  std::set<uint32_t> nodes(m.touched_nodes().begin(), m.touched_nodes().end());
  MemoryImage partial = compute_partial_image(full, nodes);
  EXPECT_EQ(partial.image_id(), root);
  EXPECT_TRUE(partial.pages().contains(0x80));
  EXPECT_FALSE(partial.pages().contains(0x80000000 / 1024));
  EXPECT_EQ(partial.pages().size(), 3u);  // the two loaded pages and the register page
}

}  // namespace
}  // namespace ornix::rv32im
