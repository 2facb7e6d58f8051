// Closing the transaction chains of a finished trace: first-to-last links, final words,
// cycle-difference counts, and the transactions that cannot be resolved.
#include <gtest/gtest.h>

#include "circuit-rv32im/prove/witgen/paged_map.h"
#include "circuit-rv32im/prove/witgen/preflight_trace.h"

namespace ornix::rv32im {
namespace {

constexpr uint32_t kNone = NO_PREVIOUS_CYCLE;

// Transactions with the two maps filled the way the recording does it.
struct Chains {
  std::vector<MemoryTransaction> txns;
  std::vector<PreflightCycle> cycles = std::vector<PreflightCycle>(64);
  PagedMap last, initial;

  void add(uint32_t addr, uint32_t cycle, uint32_t word, uint32_t prev_word) {
    const PagedMap::Previous p = last.insert(addr, cycle);
    if ((cycle & 1) == 0) initial.insert_if_absent(addr, word);
    txns.push_back({addr, cycle, word, p.present ? p.value : kNone, prev_word});
  }
  Status resolve() { return resolve_transactions(txns, cycles, last, initial); }
  uint32_t count(size_t cycle, int k) const { return cycles[cycle].cycle_table_counts[k]; }
};

TEST(ResolveTransactions, ClosesEachChain) {
  Chains c;
  c.add(100, 20, 5, 5);   // read once: its own predecessor
  c.add(200, 10, 1, 1);   // read in cycle 5,
  c.add(200, 12, 1, 1);   // read in cycle 6: d = 1
  c.add(300, 21, 9, 4);   // written in cycle 10 and
  c.add(300, 22, 9, 9);   // read in cycle 11: d = 0
  c.add(500, 23, 3, 0);   // written twice, never read: no first value
  c.add(500, 25, 4, 3);   // d = 1
  c.add(400, 30, 7, 7);   // read, then
  c.add(400, 41, 8, 7);   // written: d = 10
  ASSERT_TRUE(c.resolve().ok());
  EXPECT_EQ(c.txns[0], (MemoryTransaction{100, 20, 5, 20, 5}));
  EXPECT_EQ(c.txns[1].prev_cycle, 12u);
  EXPECT_EQ(c.txns[2], (MemoryTransaction{200, 12, 1, 10, 1}));
  EXPECT_EQ(c.txns[3].prev_cycle, 22u);
  EXPECT_EQ(c.txns[4].word, 9u);  // a read last: its own first value
  EXPECT_EQ(c.txns[6].word, 0u);  // no first read: the last word becomes 0
  EXPECT_EQ(c.txns[8].word, 7u);  // the written word becomes the first read's value
  EXPECT_EQ(c.count(0, 1), 2u);
  EXPECT_EQ(c.count(0, 0), 1u);
  EXPECT_EQ(c.count(5, 0), 1u);
  uint32_t total = 0;
  for (const PreflightCycle& cy : c.cycles) total += cy.cycle_table_counts[0] + cy.cycle_table_counts[1];
  EXPECT_EQ(total, 4u);  // one per gap; the single accesses count nothing
}

TEST(ResolveTransactions, TransactionsThatCannotBeResolved) {
  {
    Chains c;
    c.add(100, 84, 1, 1);
    c.add(100, 84, 1, 1);
    c.add(200, 90, 2, 2);
    Status st = c.resolve();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().to_string(), "Condition failed: `txn.cycle != txn.prev_cycle` (84 vs 84)");
    EXPECT_EQ(c.txns[2].prev_cycle, kNone);  // nothing after the failure is touched
  }
  {
    // A read recorded after a write of a later phase of the same cycle.
    Chains c;
    c.add(0x3FFFC080, 41, 1, 0);
    c.add(0x3FFFC080, 40, 1, 1);
    Status st = c.resolve();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().to_string(),
              "memory transactions out of order at word address $0x3fffc080: "
              "Condition failed: `txn.cycle > txn.prev_cycle` (40 vs 41)");
  }
}

}  // namespace
}  // namespace ornix::rv32im
