// The witness of every cycle with the real Top step, over every segment of the built-in guest
// and of the test guests: no failing check in any arm (only the cycle after a trap fails, and
// so does its segment's witness), the serial modes agree bit for bit with the parallel one,
// and after zeroing only explained cells were unset.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/witness_top_rig.h"

namespace ornix::rv32im::testing {
namespace {

TEST(WitnessTop, BuiltinGuestSegments) {
  std::map<int, std::set<uint16_t>> unset;
  // At po2 13 a segment has 8192 - 2000 - 4113 = 2079 cycles for paging and instructions,
  // and the pages the built-in guest touches cost more than that: each segment runs one to
  // five instructions and the 27-byte run takes 3,335 segments. Three of them stand for all.
  for (const GuestCase& c : {GuestCase{"", 0, 14}, GuestCase{"", 27, 15}, GuestCase{"", 1000, 16},
                             GuestCase{"", 1000, 14}, GuestCase{"", 27, 13, 0, 2}})
    check_guest(c, unset);
  expect_unwritten_as_listed(unset);
}

TEST(WitnessTop, TestGuestSegments) {
  std::map<int, std::set<uint16_t>> unset;
  for (const GuestCase& c : {GuestCase{"instructions", 0, 14}, GuestCase{"ecalls", 0, 15}, GuestCase{"traps", 0, 14},
                             GuestCase{"pages", 0, 16}, GuestCase{"loop", 0, 14, 3000}})
    check_guest(c, unset);
  expect_unwritten_as_listed(unset);
}

// One value of the preflight changed makes the witness of its cycle fail: the word an
// instruction writes to its destination register, a word a load reads, a cycle count.
TEST(WitnessTop, ATamperedRecordFailsItsCycle) {
  const GuestSegments g = test_guest_segments("instructions", 14);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_EQ(g.run.segments.size(), 1u);
  struct Case {
    const char* name;
    int major;
    uint32_t phase;  // the transaction's phase: 0 read, 1 write
  };
  for (const Case& c : {Case{"ALU result", kMisc0, 1}, Case{"loaded word", kMem0, 0}, Case{"product", kMul0, 1},
                        Case{"quotient", kDiv0, 1}}) {
    SCOPED_TRACE(c.name);
    Result<WitnessGenerator> gen = Rv32imProver().preflight_with(g.run.segments[0].segment, test_random_words());
    ASSERT_TRUE(gen.ok());
    const CycleByCycle clean = run_cycle_by_cycle(*gen);
    gen = Rv32imProver().preflight_with(g.run.segments[0].segment, test_random_words());
    PreflightResult& t = gen->trace;
    // The last transaction of the given phase in the first cycle of the major that completed.
    size_t cycle = t.cycles.size();
    for (size_t i = 0; i < t.cycles.size() && cycle == t.cycles.size(); ++i)
      if (t.cycles[i].major == c.major && clean.failure[i].empty()) cycle = i;
    if (cycle == t.cycles.size()) {
      ADD_FAILURE() << kArmNames[c.major] << " completes no cycle";
      continue;
    }
    size_t txn = t.txns.size();
    for (size_t j = t.cycles[cycle].txn_cursor; j < t.txns.size() && t.txns[j].cycle >> 1 == cycle; ++j)
      if ((t.txns[j].cycle & 1) == c.phase) txn = j;
    ASSERT_LT(txn, t.txns.size());
    t.txns[txn].word ^= 0x00010000;
    if (c.phase == 0) t.txns[txn].prev_word ^= 0x00010000;  // a read keeps its word
    const CycleByCycle tampered = run_cycle_by_cycle(*gen, /*expect_clean=*/false);
    EXPECT_FALSE(tampered.failure[cycle].empty()) << "cycle " << cycle << " accepted the changed word";
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
