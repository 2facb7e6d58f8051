// The witness of every cycle with the real Top step, over every segment of the built-in guest
// and of the test guests: no failing check in the arms that are built (a cycle of an arm not
// built yet fails with that arm's name, and so does its segment's witness), the serial modes
// agree bit for bit with the parallel one, and after zeroing only explained cells were unset.
#include <gtest/gtest.h>

#include <iostream>

#include "circuit-rv32im/tests/witness_top_rig.h"

namespace ornix::rv32im::testing {
namespace {

// Per arm, the columns of its own layout that some of its rows leave unwritten, and why.
// The other columns of a row are other arms' (the arms share the data columns), and every
// cell left unwritten is zeroed before the data group is committed. An arm not listed yet
// (one not built when the list was made) has its columns reported, not checked.
struct Unwritten {
  int major;
  std::set<uint16_t> columns;
  const char* why;
};

// The value cells of the zero-fill slots (a slot a minor does not use gets its count cell
// written as 0 and its value cell left alone).
const std::set<uint16_t> kZeroFill = {30, 32, 34, 36, 38};
// The second source-register read's memory cells, which a cycle with rs1 = rs2 (one read)
// does not write.
const std::set<uint16_t> kSecondRead = {113, 114, 115, 116, 118, 119, 120, 124, 127};

std::set<uint16_t> join(std::initializer_list<std::set<uint16_t>> parts) {
  std::set<uint16_t> out;
  for (const auto& p : parts) out.insert(p.begin(), p.end());
  return out;
}
std::set<uint16_t> range(uint16_t first, uint16_t last) {
  std::set<uint16_t> out;
  for (uint16_t c = first; c <= last; ++c) out.insert(c);
  return out;
}

const std::vector<Unwritten>& unwritten_table() {
  static const std::vector<Unwritten> table = {
      {kMisc0, join({kZeroFill, kSecondRead, range(132, 195)}),
       "zero-fill values, the second read, and the cells of the comparison and bitwise minors"},
      {kMisc1, join({kZeroFill, kSecondRead, range(132, 195)}),
       "zero-fill values, the second read, and the cells of the comparison, bitwise and branch minors"},
      {kMisc2, join({kZeroFill, kSecondRead, range(132, 138)}),
       "zero-fill values, the second read, and the comparison cells of the branch minors"},
      {kMul0, join({{40}, range(145, 152)}), "the shift amount's cells of the SLL and SLLI minors"},
      {kDiv0, join({{58, 60, 135, 136, 137, 138, 140, 141, 142, 146, 149}, range(177, 185)}),
       "the shift, sign and remainder-bound cells that only some minors or operand signs use"},
      {kMem0, join({kZeroFill, {112}}), "zero-fill values and the sub-word cell of the narrower loads"},
      {kMem1, kZeroFill, "zero-fill values"},
  };
  return table;
}

struct GuestCase {
  const char* guest;  // a test guest, or "" for the built-in guest
  size_t input_bytes;
  uint32_t po2;
  uint32_t loop_iters = 0;
};

GuestSegments segments_of(const GuestCase& c) {
  return c.guest[0] == 0 ? builtin_guest_segments(c.input_bytes, c.po2)
                         : test_guest_segments(c.guest, c.po2, c.loop_iters);
}

void check_guest(const GuestCase& c, std::map<int, std::set<uint16_t>>& unset) {
  const GuestSegments g = segments_of(c);
  SCOPED_TRACE(g.name);
  ASSERT_TRUE(g.missing.empty()) << g.missing;
  ASSERT_TRUE(g.run.status.ok()) << g.run.status.error().to_string();
  ASSERT_FALSE(g.run.segments.empty());
  for (size_t k = 0; k < g.run.segments.size(); ++k) {
    SCOPED_TRACE("segment " + std::to_string(k));
    const PreflightSegment& segment = g.run.segments[k].segment;
    Result<WitnessGenerator> gen = Rv32imProver().preflight_with(segment, test_random_words());
    ASSERT_TRUE(gen.ok()) << gen.error().to_string();
    const CycleByCycle r = run_cycle_by_cycle(*gen);
    for (const auto& [major, cols] : unset_arm_columns(*gen, r)) unset[major].insert(cols.begin(), cols.end());
    expect_modes_agree(segment, r);
  }
}

void expect_unwritten_as_listed(const std::map<int, std::set<uint16_t>>& unset) {
  for (const auto& [major, cols] : unset) {
    const Unwritten* listed = nullptr;
    for (const Unwritten& u : unwritten_table())
      if (u.major == major) listed = &u;
    std::string seen;
    for (uint16_t c : cols) seen += " " + std::to_string(c);
    if (listed == nullptr) {
      std::cout << kArmNames[major] << " is not in the list of unwritten columns yet; it leaves" << seen << "\n";
      continue;
    }
    for (uint16_t c : cols)
      EXPECT_TRUE(listed->columns.contains(c)) << kArmNames[major] << " leaves column " << c << " unwritten";
  }
}

TEST(WitnessTop, BuiltinGuestSegments) {
  std::map<int, std::set<uint16_t>> unset;
  for (const GuestCase& c : {GuestCase{"", 0, 14}, GuestCase{"", 27, 15}, GuestCase{"", 1000, 16},
                             GuestCase{"", 1000, 14}})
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
    if (clean.unbuilt.contains(c.major) || cycle == t.cycles.size()) {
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
