// Paging in the preflight: the blocks that open and close the run, the cycles of one node
// and one page operation, their order and lengths, and the page-in checks.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

// An image of page 0x40 (a user word at 0x10000) and the register page, resumed at 0x10000.
ImageBuilder two_pages() {
  ImageBuilder b;
  b.word(0x10000, 0x12345678).start(0x10000, USER_MODE);
  return b;
}

// The cycles of one paging operation that starts at cycle `first` (its PoseidonPaging cycle).
struct OpCycle {
  int state, next;
  uint32_t step, input, blocks;
  size_t txns;
};

void expect_op(const PreflightResult& r, size_t first, uint32_t paging_index, const std::vector<OpCycle>& want) {
  for (size_t j = 0; j < want.size(); ++j) {
    SCOPED_TRACE("operation cycle " + std::to_string(j));
    const size_t i = first + j;
    const Poseidon2Record* p = r.accelerator_records.poseidon2(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(state_of(r.cycles[i]), (std::pair<int, int>{want[j].state, want[j].next}));
    EXPECT_EQ(p->substep, want[j].step);
    EXPECT_EQ(p->input_address, want[j].input);
    EXPECT_EQ(p->blocks_left, want[j].blocks);
    EXPECT_EQ(txns_of(r, i).size(), want[j].txns);
    EXPECT_EQ(r.cycles[i].paging_index, paging_index);
  }
}

TEST(PreflightPaging, BlocksOfATwoPageSegmentWithoutInstructions) {
  // Cycle limit 0: resume, then suspend at once; only the register page is dirty.
  const PreflightResult r = preflight_ok(segment_of_image(two_pages(), 0));
  ASSERT_FALSE(r.cycles.empty());
  const TraceLayout l = layout_of(r);
  // Pages 0x40 and 0x3FFFC0 share only the root: 43 inner nodes.
  EXPECT_EQ(l.resume - 2, 1 + 13 * 43 + 322 * 2 + 1u);
  EXPECT_EQ(l.suspend, l.resume + 2);
  EXPECT_EQ(l.store_root - (l.suspend + 2), 1 + 322 + 13 * 22 + 1u);
  expect_closed_chains(r);

  // Entry and done cycles of both blocks.
  EXPECT_EQ(state_of(r.cycles[2]), (std::pair<int, int>{16, 22}));
  EXPECT_EQ(r.cycles[2].paging_index, 0u);
  EXPECT_EQ(state_of(r.cycles[l.resume - 1]), (std::pair<int, int>{22, 1}));
  EXPECT_EQ(r.cycles[l.resume - 1].paging_index, 0x800000u);
  EXPECT_EQ(r.cycles[l.resume - 1].mode, 2);
  EXPECT_EQ(state_of(r.cycles[l.suspend + 2]), (std::pair<int, int>{16, 22}));
  EXPECT_EQ(r.cycles[l.suspend + 2].paging_index, 0x800000u);
  EXPECT_EQ(r.cycles[l.suspend + 2].mode, 3);
  EXPECT_EQ(state_of(r.cycles[l.store_root - 1]), (std::pair<int, int>{22, 5}));
  EXPECT_EQ(r.cycles[l.store_root - 1].paging_index, 0u);
  EXPECT_EQ(r.cycles[l.store_root - 1].mode, 5);

  // Along each block the operations' first cycles carry rising (in) or falling (out) indices.
  auto op_indices = [&](size_t from, size_t to) {
    std::vector<uint32_t> v;
    for (size_t i = from; i < to; ++i)
      if (r.cycles[i].major == 9 && r.cycles[i].minor == 6 && r.cycles[i].next_state == 18)
        v.push_back(r.cycles[i].paging_index);
    return v;
  };
  const std::vector<uint32_t> in = op_indices(2, l.resume), out = op_indices(l.suspend + 2, l.store_root);
  ASSERT_EQ(in.size(), 45u);
  EXPECT_EQ(in.front(), 1u);
  EXPECT_EQ(in[in.size() - 2], MERKLE_LEAF_BASE + 0x40);
  EXPECT_EQ(in.back(), MERKLE_LEAF_BASE + REGISTER_PAGE);
  for (size_t i = 1; i < in.size(); ++i) EXPECT_LT(in[i - 1], in[i]);
  ASSERT_EQ(out.size(), 23u);
  EXPECT_EQ(out.front(), MERKLE_LEAF_BASE + REGISTER_PAGE);
  EXPECT_EQ(out.back(), 1u);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_GT(out[i - 1], out[i]);

  // Modes: 0 for the node page-ins, 1 for the pages, 3 for the page page-outs, 4 for nodes.
  EXPECT_EQ(r.cycles[3].mode, 0);
  EXPECT_EQ(r.cycles[l.resume - 2].mode, 1);
  EXPECT_EQ(r.cycles[l.suspend + 3].mode, 3);
  EXPECT_EQ(r.cycles[l.store_root - 2].mode, 4);
}

TEST(PreflightPaging, CyclesOfANodeAndOfAPageOperation) {
  const PreflightResult r = preflight_ok(segment_of_image(two_pages(), 0));
  ASSERT_FALSE(r.cycles.empty());
  // The root's page-in comes first, right after the block's entry cycle.
  const uint32_t a = 0x43FFFFF8 - 16;
  std::vector<OpCycle> node = {{22, 18, 0, a, 1, 0}, {18, 18, 1, a + 8, 1, 8}, {18, 24, 0, a + 16, 1, 8}};
  for (uint32_t s = 1; s <= 3; ++s) node.push_back({24, 24, s, a + 16, 1, 0});
  node.push_back({24, 25, 0, a + 16, 1, 0});
  node.push_back({25, 24, 4, a + 16, 1, 0});
  for (uint32_t s = 5; s <= 7; ++s) node.push_back({24, 24, s, a + 16, 1, 0});
  node.push_back({24, 21, 0, a + 16, 0, 0});
  node.push_back({21, 22, 0, 0, 0, 8});
  expect_op(r, 3, 1, node);
  // The node's loads read its children's digests, its output the node's own digest.
  EXPECT_EQ(txns_of(r, 4).front().addr, a);
  EXPECT_EQ(txns_of(r, 15).front().addr, node_digest_word(1));

  // Page 0x40 is the first page operation: 43 node operations after the entry cycle.
  const size_t first = 3 + 13 * 43;
  const uint32_t base = PAGE_WORDS * 0x40;
  std::vector<OpCycle> page = {{22, 18, 0, base, 32, 0}};
  for (uint32_t b = 0; b < 32; ++b) {
    page.push_back({18, 24, 0, base + 8 * b + 8, 32 - b, 8});
    for (uint32_t s = 1; s <= 3; ++s) page.push_back({24, 24, s, base + 8 * b + 8, 32 - b, 0});
    page.push_back({24, 25, 0, base + 8 * b + 8, 32 - b, 0});
    page.push_back({25, 24, 4, base + 8 * b + 8, 32 - b, 0});
    for (uint32_t s = 5; s <= 7; ++s) page.push_back({24, 24, s, base + 8 * b + 8, 32 - b, 0});
    page.push_back({24, b == 31 ? 21 : 18, 0, base + 8 * b + 8, 31 - b, 0});
  }
  page.push_back({21, 22, 0, 0, 0, 8});
  ASSERT_EQ(page.size(), 322u);
  expect_op(r, first, MERKLE_LEAF_BASE + 0x40, page);
}

TEST(PreflightPaging, BlockLengthsMatchThePagerForSegmentsOfAGuestLoop) {
  // A loop that stores into a table: several pages written, all charges in both blocks.
  ImageBuilder b = user_program({addi(5, 0, 0),                      // i = 0
                                 addi(6, 0, 64),                     // n
                                 enc_s(0, 5, 7, 2),                  // sw i, 0(t2)
                                 addi(7, 7, 512),                    // t2 += 512
                                 addi(5, 5, 1),                      // i += 1
                                 enc_b(-12, 6, 5, 1),                // bne i, n
                                 kEcall});
  b.word(USER_REGS_ADDR + 4 * 7, 0x40000);
  for (uint32_t po2 : {13u, 14u}) {
    ExecutedRun run = execute_segments(b.build(), po2);
    ASSERT_TRUE(run.status.ok()) << run.status.error().to_string();
    for (const ExecutedSegment& s : run.segments) expect_matches_executor(s, preflight_ok(s.segment));
  }
}

TEST(PreflightPaging, PageInChecksTheImage) {
  // A page whose word no longer matches its leaf digest.
  PreflightSegment changed = segment_of_image(two_pages(), 0);
  PageRef page = changed.partial_image.get_page(0x40).value();
  page.make_mut().set_word(3, 1);
  const Digest leaf = changed.partial_image.get_digest(MERKLE_LEAF_BASE + 0x40).value();
  changed.partial_image.set_page_with_digest(0x40, page, leaf);
  EXPECT_EQ(preflight_error(changed).rfind("poseidon2 check failed: ", 0), 0u) << preflight_error(changed);

  // The digest of page 0x40's untouched sibling missing: its parent cannot be paged in.
  PreflightSegment missing = segment_of_image(two_pages(), 0);
  MemoryImage stripped;  // parents first, so that no zero subtree is expanded
  for (const auto& [n, d] : missing.partial_image.digests())
    if (n != MERKLE_LEAF_BASE + 0x41) stripped.set_digest(n, d);
  for (const auto& [p, pg] : missing.partial_image.pages())
    stripped.set_page_with_digest(p, pg, missing.partial_image.get_digest(MERKLE_LEAF_BASE + p).value());
  ASSERT_FALSE(stripped.digests().contains(MERKLE_LEAF_BASE + 0x41));
  missing.partial_image = stripped;
  EXPECT_EQ(preflight_error(missing), "Invalid load from page memory");
}

}  // namespace
}  // namespace ornix::rv32im::testing
