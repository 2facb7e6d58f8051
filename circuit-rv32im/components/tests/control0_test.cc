// The control cycles of a segment through the Top step (major 7): each sub-step's result,
// the global cells it writes, the zero fill of the slots it leaves unused and its failure
// texts; then the written cells against the terms of constraint mode.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "circuit-rv32im/components/tests/arm_rig.h"
#include "circuit-rv32im/components/top_step.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

using Txn = cpu::MemoryTransaction;
using Globals = std::map<uint16_t, uint32_t>;

// One control cycle to run. next is the expected pc, state and mode of the following row, read
// back as at the check of EachSubStepHandsOnItsNextState. failure is the expected exception text,
// empty when the step must succeed, and setup runs after every other input is in place.
struct Case {
  const char* name;
  uint64_t cycle;
  uint32_t minor, pc, state, mode;  // the cycle's input (cycle 0 takes pc 0, state 0, mode 1)
  std::vector<Txn> txns;
  Globals globals;  // set by the host before the step
  Next next;
  Globals written = {};  // global cells the step must have written
  std::string failure = "";
  std::function<void(ArmRig&)> setup = {};
};

// rd and upd stamp a transaction with 2c and wr with 2c + 1. rd repeats the word as the last
// field, while wr and upd put the earlier word there.
Txn rd(uint64_t c, uint32_t addr, uint32_t word) { return {addr, static_cast<uint32_t>(2 * c), word, 1, word}; }
Txn wr(uint64_t c, uint32_t addr, uint32_t word, uint32_t prev = 0) {
  return {addr, static_cast<uint32_t>(2 * c + 1), word, 1, prev};
}
Txn upd(uint64_t c, uint32_t addr, uint32_t prev, uint32_t word) {
  return {addr, static_cast<uint32_t>(2 * c), word, 1, prev};
}
// Sixteen global half-words of eight words i * step + base.
Globals digest(uint16_t col, uint32_t base) {
  Globals g;
  for (uint16_t i = 0; i < 8; ++i) {
    const uint32_t w = base + 0x01010101 * i;
    g[col + 2 * i] = w & 0xFFFF, g[col + 2 * i + 1] = w >> 16;
  }
  return g;
}
// insert keeps keys already in a, so a's cells win. This lets one digest cell be replaced, as {33,
// 0} does.
Globals merged(Globals a, const Globals& b) {
  a.insert(b.begin(), b.end());
  return a;
}
// Uses the same word pattern as digest, so eight transactions from base line up with a digest
// built from the same base.
std::vector<Txn> eight(uint64_t c, uint32_t addr, uint32_t base, bool write = false) {
  std::vector<Txn> t;
  for (uint32_t i = 0; i < 8; ++i) t.push_back(write ? wr(c, addr + i, base + 0x01010101 * i)
                                                       : rd(c, addr + i, base + 0x01010101 * i));
  return t;
}
// Each page-in read gets prev_cycle 0.
std::vector<Txn> page_ins(uint64_t c, uint32_t addr, uint32_t base) {
  std::vector<Txn> t = eight(c, addr, base);
  for (Txn& x : t) x.prev_cycle = 0;
  return t;
}
// The expected failure text for cycle c at the location loc.
std::string eqz(uint64_t c, const char* loc) { return "[" + std::to_string(c) + "]: eqz failure at: " + loc; }

constexpr uint32_t kNonceBase = 0x11111111, kRootBase = 0x22222222, kOutBase = 0x33333333, kInBase = 0x44444444;

// Counts of some byte and half-word values, as the earlier cycles would have left them.
void table_counts(ArmRig& rig) {
  // The byte counts are v % 5. The 16 top half-word values 65520..65535 get counts 20..35, which
  // TableCyclesEnterTheNegatedCounts expects back negated.
  for (uint32_t v = 0; v < 256; ++v) rig.tables().u8_counts[v] = v % 5;
  for (uint32_t v = 65520; v < 65536; ++v) rig.tables().u16_counts[v] = v - 65500;
}

std::vector<Case> cases() {
  std::vector<Txn> store_root;
  // Updates at cycle 4 that turn each root word from the digest pattern into 0.
  for (uint32_t i = 0; i < 8; ++i) store_root.push_back(upd(4, kRootAddr + i, kRootBase + 0x01010101 * i, 0));
  // Fields are name, cycle, minor, pc, state, mode, txns, globals, next, written, failure and
  // setup. In "a nonce word differing", column 33 is the low half of word 0 of the digest at 33.
  // In "root differing in the high half of word 7", column 69 = 54 + 2*7 + 1.
  return {
      {"nonce in cycle 0", 0, 0, 0, 0, 1, page_ins(0, kNonceAddr, kNonceBase), digest(33, kNonceBase), {0, 0, 0}},
      {"a nonce word differing", 0, 0, 0, 0, 1, page_ins(0, kNonceAddr, kNonceBase),
       merged({{33, 0}}, digest(33, kNonceBase)), {}, {}, eqz(0, "ControlLoadRootAndNonce(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:35)")},
      {"root in cycle 1", 1, 0, 0, 0, 0, page_ins(1, kRootAddr, kRootBase), digest(54, kRootBase), {0, 16, 0}},
      {"root differing in the high half of word 7", 1, 0, 0, 0, 0, page_ins(1, kRootAddr, kRootBase),
       merged({{69, 0}}, digest(54, kRootBase)), {}, {}, eqz(1, "ControlLoadRootAndNonce(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:45)")},
      {"root load past cycle 1", 2, 0, 0, 0, 0, {}, {}, {}, {}, eqz(2, "ControlLoadRootAndNonce(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:24)")},
      {"root load in another state", 1, 0, 0, 16, 0, {}, {}, {}, {}, eqz(1, "ControlLoadRootAndNonce(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:23)")},
      {"resume at pc 0 reads the saved pc and mode", 2, 1, 0, 1, 0,
       {rd(2, kSuspendPcAddr, 0x10000), rd(2, kSuspendModeAddr, 0x50000)}, {}, {0x10000, 1, 0}},
      {"resume at the saved pc writes the input digest", 3, 1, 0x10000, 1, 0, eight(3, kGlobalInputAddr, kInBase, true),
       digest(0, kInBase), {0x10000, 48, 0}},
      {"resume in the instruction state", 3, 1, 0x10000, 48, 0, {}, {}, {}, {}, eqz(3, "ControlResume(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:54)")},
      {"user ECALL", 3, 2, 0x10004, 48, 0,
       {rd(3, 0x10004 / 4, kEcallWord), rd(3, kEcallDispatchAddr, 0x20000), wr(3, kMepcAddr, 0x10004)}, {},
       {0x20000, 48, 1}},
      {"ECALL trap in machine mode", 3, 2, 0x10004, 48, 1,
       {rd(3, 0x10004 / 4, kEcallWord)}, {}, {}, {}, eqz(3, "ControlUserECALL(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:80)")},
      {"ECALL trap at an unaligned pc", 3, 2, 0x10006, 48, 0, {}, {}, {}, {}, eqz(3, "ControlUserECALL(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:75)")},
      {"MRET carries into the high half", 3, 3, 0x20010, 48, 1,
       {rd(3, 0x20010 / 4, kMretWord), rd(3, kMepcAddr, 0x1FFFC)}, {}, {0x20000, 48, 0}},
      {"MRET over an ECALL word", 3, 3, 0x20010, 48, 1, {rd(3, 0x20010 / 4, kEcallWord)}, {}, {}, {},
       eqz(3, "ControlMRET(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:91)")},
      {"suspend after an instruction", 3, 4, 0x10008, 48, 0,
       {wr(3, kSuspendPcAddr, 0x10008), wr(3, kSuspendModeAddr, 0)}, {}, {0, 4, 0}, {{16, 0}}},
      {"suspend after the terminate ecall", 3, 4, 0x10008, 4, 1,
       {wr(3, kSuspendPcAddr, 0x10008), wr(3, kSuspendModeAddr, 1)}, {{16, 1}}, {0, 4, 1}, {{16, 1}}},
      {"suspend whose termination flag disagrees with the host", 3, 4, 0x10008, 48, 0,
       {wr(3, kSuspendPcAddr, 0x10008), wr(3, kSuspendModeAddr, 0)}, {{16, 1}}, {}, {}, "Inconsistent set"},
      {"suspend in another state", 3, 4, 0x10008, 16, 0, {}, {}, {}, {}, eqz(3, "ControlSuspend(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:124)")},
      {"second suspend cycle clears the exit code", 4, 4, 0, 4, 0, eight(4, kGlobalOutputAddr, kOutBase), {{16, 0}},
       {0, 16, 3}, merged({{86, 0}, {87, 0}, {88, 0}, {89, 0}}, digest(17, kOutBase))},
      {"second suspend cycle of a terminated segment", 4, 4, 0, 4, 1, eight(4, kGlobalOutputAddr, kOutBase),
       {{16, 1}, {86, 7}, {87, 0}, {88, 0}, {89, 0}}, {0, 16, 3}, merged({{86, 7}}, digest(17, kOutBase))},
      {"second suspend cycle in the instruction state", 4, 4, 0, 48, 0, {}, {}, {}, {}, eqz(4, "ControlSuspend(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:104)")},
      {"root store", 4, 5, 0, 5, 0, store_root, {}, {0, 6, 0}, digest(70, kRootBase)},
      {"root store after a different root", 4, 5, 0, 5, 0, store_root, {{70, 1}}, {}, {}, "Inconsistent set"},
      {"root store in another state", 4, 5, 0, 6, 0, {}, {}, {}, {}, eqz(4, "ControlStoreRoot(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:137)")},
      {"first byte table cycle", 5, 6, 0, 6, 0, {}, {}, {16, 6, 0}, {}, "", table_counts},
      {"last byte table cycle", 5, 6, 240, 6, 0, {}, {}, {0, 6, 1}, {}, "", table_counts},
      {"first half-word table cycle", 5, 6, 0, 6, 1, {}, {}, {16, 6, 1}, {}, "", table_counts},
      {"last half-word table cycle", 5, 6, 65520, 6, 1, {}, {}, {0, 7, 0}, {}, "", table_counts},
      {"table in the done state", 5, 6, 0, 7, 0, {}, {}, {}, {}, eqz(5, "ControlTable(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:147)")},
      {"first done cycle checks the threshold", 6, 7, 0, 7, 0, {}, {{16, 0}, {53, 4}}, {0, 7, 1}},
      {"later done cycle", 6, 7, 0, 7, 1, {}, {{16, 0}, {53, 4}}, {0, 7, 1}},
      {"done cycle of a terminated segment", 6, 7, 0, 7, 0, {}, {{16, 1}, {53, 4}}, {0, 7, 1}},
      {"done cycle in the table state", 6, 7, 0, 6, 0, {}, {}, {}, {}, eqz(6, "ControlDone(qalgen/circuit/rv32im/v2/dsl/inst_control.qal:183)")},
  };
}

// Linear search by name. An unknown name records a test failure and returns an empty Case.
Case named(const std::string& name) {
  for (const Case& k : cases())
    if (k.name == name) return k;
  ADD_FAILURE() << "no case " << name;
  return {};
}

void prepare(ArmRig& rig, const Case& c) {
  // The row before the cycle, wrapping, so cycle 0 reads the last row. Columns 0 and 14..17 of
  // that row get the cycle number, pc low half, pc high half, state and mode as the Top step's
  // inputs; cycle 0 always starts from kDoneState.
  const uint64_t prev = (c.cycle + rig.rows() - 1) % rig.rows();
  rig.set(0, prev, Fp(static_cast<uint32_t>(prev)));
  rig.set(14, prev, Fp(c.pc & 0xFFFF));
  rig.set(15, prev, Fp(c.pc >> 16));
  rig.set(16, prev, Fp(c.cycle == 0 ? kDoneState : c.state));
  rig.set(17, prev, Fp(c.mode));
  // Major 7 routes the cycle to the control steps, and minor picks the sub-step.
  rig.preflight(c.cycle).major = 7;
  rig.preflight(c.cycle).minor = static_cast<uint8_t>(c.minor);
  rig.set_txns(c.txns);
  for (const auto& [col, v] : c.globals) rig.set_global(col, Fp(v));
  if (c.setup) c.setup(rig);
  // The rig moves to the case's cycle only after the txns, globals and setup are in place.
  rig.at_cycle(c.cycle);
}

std::string run(ArmRig& rig) {
  // Returns the text of the exception exec_Top throws, or "" when it finishes.
  return failure_of([&] { rig.witness([](WitnessMode& x) { exec_Top(x, cpu::kTopLayout); }); });
}

TEST(Control0Test, EachSubStepHandsOnItsNextState) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ArmRig rig;
    prepare(rig, c);
    const std::string failure = run(rig);
    if (!c.failure.empty()) {
      EXPECT_EQ(failure, c.failure);
      continue;
    }
    ASSERT_EQ(failure, "");
    // Every transaction given for the cycle must have been used. The next state is rebuilt from
    // columns 14 and 15 (pc halves), 16 and 17.
    EXPECT_TRUE(rig.txns_consumed(c.cycle));
    EXPECT_EQ((Next{rig.value(14) | rig.value(15) << 16, rig.value(16), rig.value(17)}), c.next);
    for (const auto& [col, v] : c.written) {
      ASSERT_TRUE(rig.global_set(col)) << "global " << col;
      EXPECT_EQ(rig.global(col).as_u32(), v) << "global " << col;
    }
    EXPECT_TRUE(rig.is_set(188) && rig.is_set(190)) << "the cycle table on every control cycle";
  }
}

std::vector<uint16_t> merged_cols(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The count cells every sub-step leaves 0 (its zero-fill slots), as columns.
TEST(Control0Test, UnusedSlotsHoldZeroCounts) {
  // mem_counts holds one count column for each of the 16 memory slots. lookups(from, to) gives
  // columns 101 + 2j; lookups(0, 7), for example, gives 101, 103, …, 115.
  const std::vector<uint16_t> mem_counts = {29, 34, 38, 43, 47, 52, 56, 61, 65, 70, 74, 79, 83, 88, 92, 97};
  auto lookups = [](uint32_t from, uint32_t to) {
    std::vector<uint16_t> out;
    for (uint32_t j = from; j <= to; ++j) out.push_back(static_cast<uint16_t>(101 + 2 * j));
    return out;
  };
  struct Expect {
    const char* name;
    std::vector<uint16_t> zero;
    std::vector<uint16_t> unwritten;
  };
  const std::vector<Expect> expected = {
      {"nonce in cycle 0", lookups(0, 39), {}},
      {"first byte table cycle", merged_cols(mem_counts, lookups(0, 7)), {30, 31, 33, 35}},
      {"later done cycle", merged_cols(mem_counts, lookups(0, 39)), {30, 102}},
      {"resume at pc 0 reads the saved pc and mode",
       {47, 52, 56, 61, 65, 70, 74, 79, 83, 88, 92, 97, 105, 107, 109, 111, 113, 115}, {48}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    const Case c = named(e.name);
    ArmRig rig;
    prepare(rig, c);
    ASSERT_EQ(run(rig), "");
    for (uint16_t col : e.zero) EXPECT_EQ(rig.value(col), 0u) << "column " << col;
    for (uint16_t col : e.unwritten) EXPECT_FALSE(rig.is_set(col)) << "column " << col;
  }
}

TEST(Control0Test, TableCyclesEnterTheNegatedCounts) {
  ArmRig rig;
  // This case is in half-word mode at pc 65520. For i in 0..15, column 118 + 2i must hold 65520 +
  // i and column 117 + 2i the negated count -(20 + i) that table_counts left.
  prepare(rig, named("last half-word table cycle"));
  ASSERT_EQ(run(rig), "");
  for (uint16_t i = 0; i < 16; ++i) {
    EXPECT_EQ(rig.value(118 + 2 * i), 65520u + i);
    EXPECT_EQ(rig.cell(117 + 2 * i), Fp() - Fp(20 + i));
  }
}

// Cells of a control cycle that no term constrains: the cycle-table counts, the previous
// cycle of a page-in, the previous word of a write, the new word of an update and the
// table entries' counts; the accumulation balances them.
std::set<uint16_t> argument_only(const Case& c) {
  std::set<uint16_t> out = {188, 190};
  // Adds col + 9t for each of n transactions, so the per-transaction slots lie 9 columns apart.
  // With minor 0 and 8 page-ins, for example, this gives 31, 40, …, 94.
  auto per_txn = [&](uint32_t n, std::initializer_list<uint16_t> cols) {
    for (uint16_t t = 0; t < n; ++t)
      for (uint16_t col : cols) out.insert(static_cast<uint16_t>(col + 9 * t));
  };
  switch (c.minor) {
    case 0: per_txn(8, {31}); break;
    // For resume and suspend, only the cycle with a nonzero pc has writes whose earlier word goes
    // unconstrained: eight for resume and two for suspend.
    case 1: if (c.pc != 0) per_txn(8, {32, 33}); break;
    case 2: out.insert({50, 51}); break;
    case 4: if (c.pc != 0) per_txn(2, {32, 33}); break;
    case 5: per_txn(8, {36, 37}); break;
    case 6:
      // Table cycles leave their counts unconstrained: half-word mode uses columns 117 + 2i and
      // byte mode 149 + 2i.
      for (uint16_t i = 0; i < 16; ++i) out.insert(static_cast<uint16_t>((c.mode ? 117 : 149) + 2 * i));
      break;
    default: break;
  }
  return out;
}

TEST(Control0Test, WrittenCellsSatisfyTheTermsAndChangesBreakThem) {
  const auto top = [](auto& x) { exec_Top(x, cpu::kTopLayout); };
  for (const Case& c : cases()) {
    // Only cases that succeed are checked against the terms.
    if (!c.failure.empty()) continue;
    SCOPED_TRACE(c.name);
    ArmRig rig;
    prepare(rig, c);
    ASSERT_EQ(run(rig), "");
    ASSERT_TRUE(all_zero(rig.terms([](ListingMode& x) { exec_Top(x, cpu::kTopLayout); })));
    // The written columns that no term constrains must equal argument_only exactly. Either an
    // extra unconstrained column or a missing one fails the test.
    EXPECT_EQ(rig.columns_no_term_constrains(top, rig.written()), argument_only(c));
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
