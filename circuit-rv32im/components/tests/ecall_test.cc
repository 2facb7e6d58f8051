// Machine-mode environment calls in witness mode: the call number's dispatch, terminate's
// exit code, host writes and the three kinds of host-read cycle, with their failure texts.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/ecall.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/txn_book.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

const std::string kFail = "[2]: eqz failure at: ";
constexpr uint32_t kPcWord = 0x1000;

InstInputStruct<Fp> input_in(uint32_t state, uint32_t mode = 1) {
  InstInputStruct<Fp> ii{};
  ii.state = Fp(state);
  ii.mode = Fp(mode);
  return ii;
}

std::array<uint32_t, 4> flat(const ECallOutputStruct<Fp>& o) {
  return {o.state.as_u32(), o.s0.as_u32(), o.s1.as_u32(), o.s2.as_u32()};
}

// Runs `body` over a fresh rig with the book's transactions; the output or the failure text.
template <class Body>
std::pair<std::array<uint32_t, 4>, std::string> run(Rig& rig, const TxnBook& book, Body&& body) {
  // The transactions go in before the run because every memory peek made during witnessing must
  // match one of them; a peek with no match fails with "memory peek not in preflight".
  rig.set_txns(book.txns());
  // If the run fails before returning, out keeps its zeros; callers read out only when the failure
  // text is empty.
  std::array<uint32_t, 4> out{};
  // The failure text is the empty string when the body completes, which is what the passing cases
  // compare against.
  const std::string failure = failure_of([&] { out = flat(rig.witness([&](WitnessMode& x) { return body(x); })); });
  return {out, failure};
}

// Call numbers 0 to 5 in a7 select next states 9, 10, 11, 16, 32 and 40. The failing rows each
// change one input from the passing setup: a7 of 6 or 0x10001, mode 0, another instruction word,
// or state 9 instead of 48. Each of these fails at its own check.
TEST(MachineECallTest, CallNumberPicksTheNextState) {
  struct Case {
    uint32_t a7, word, state, mode;
    uint32_t next;
    std::string failure;
  };
  const Case cases[] = {
      {0, 0x73, 48, 1, 9, ""},
      {1, 0x73, 48, 1, 10, ""},
      {2, 0x73, 48, 1, 11, ""},
      {3, 0x73, 48, 1, 16, ""},
      {4, 0x73, 48, 1, 32, ""},
      {5, 0x73, 48, 1, 40, ""},
      {6, 0x73, 48, 1, 0, kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)"},
      {0x10001, 0x73, 48, 1, 0, kFail + "MachineECall(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:32)"},
      {0, 0x73, 48, 0, 0, kFail + "MachineECall(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:30)"},
      {0, 0x00100073, 48, 1, 0, kFail + "MachineECall(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:28)"},
      {0, 0x6F, 48, 1, 0, kFail + "MachineECall(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:29)"},
      {0, 0x73, 9, 1, 0, kFail + "MachineECall(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a7);
    // The book holds the instruction word at kPcWord and the call number in register 17, and
    // records both reads, fetch first.
    TxnBook book;
    book.word(kPcWord) = c.word;
    book.set_reg(17, c.a7);
    book.read(kPcWord);
    book.read(kMachineRegA7);
    Rig rig;
    const auto [out, failure] = run(rig, book, [&](WitnessMode& x) {
      return exec_MachineECall(x, Fp(kCycle), input_in(c.state, c.mode), Fp(kPcWord), rig.layout());
    });
    EXPECT_EQ(failure, c.failure);
    // Failing cases are judged by their text alone, since out holds no result.
    if (!c.failure.empty()) continue;
    // Only the state field carries the next state; s0, s1 and s2 stay zero on every passing call
    // number.
    EXPECT_EQ(out, (std::array<uint32_t, 4>{c.next, 0, 0, 0}));
    // Only a7 values 0 to 5 reach this point, so hot[c.a7] stays in range. The last six of the 30
    // entries hold the one-hot of the call number; for example, a7 = 3 gives {0, 0, 0, 1, 0, 0}.
    std::vector<uint32_t> hot(6, 0);
    hot[c.a7] = 1;
    const auto cells = rig.entries(30);
    EXPECT_EQ(std::vector<uint32_t>(cells.begin() + 24, cells.end()), hot);
  }
}

// Each exit-code register is split into 16-bit halves stored in a pair of globals, high half in
// the lower index. a0 = 0xFFFF0001 gives 0xFFFF in 86 and 0x0001 in 87. a1 = 0x00028000 gives
// 0x0002 in 88 and 0x8000 in 89. The call moves to state 4.
TEST(ECallTerminateTest, ExitCodeHalvesReachTheGlobals) {
  TxnBook book;
  book.set_reg(10, 0xFFFF0001);
  book.set_reg(11, 0x00028000);
  book.read(kMachineRegA0);
  book.read(kMachineRegA1);
  Rig rig;
  const auto [out, failure] = run(rig, book, [&](WitnessMode& x) {
    return exec_ECallTerminate(x, Fp(kCycle), input_in(9), rig.layout());
  });
  // ASSERT rather than EXPECT, so the global checks never run after a failed witness.
  ASSERT_EQ(failure, "");
  EXPECT_EQ(out, (std::array<uint32_t, 4>{4, 0, 0, 0}));
  EXPECT_EQ(rig.global(87), Fp(0x0001));
  EXPECT_EQ(rig.global(86), Fp(0xFFFF));
  EXPECT_EQ(rig.global(89), Fp(0x8000));
  EXPECT_EQ(rig.global(88), Fp(0x0002));

  // A fresh rig reuses the same book; run sets the transactions again. Only the entry state
  // changes, from 9 to 10, and that alone trips the state check.
  Rig wrong;
  EXPECT_EQ(run(wrong, book, [&](WitnessMode& x) {
              return exec_ECallTerminate(x, Fp(kCycle), input_in(10), wrong.layout());
            }).second,
            kFail + "ECallTerminate(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:46)");
}

// The registers of a host call and the count the host wrote into a0.
TxnBook host_call(uint32_t fd, uint32_t addr, uint32_t length, uint32_t count) {
  TxnBook book;
  book.set_reg(10, fd);
  book.set_reg(11, addr);
  book.set_reg(12, length);
  book.read(kMachineRegA0);
  book.read(kMachineRegA1);
  book.read(kMachineRegA2);
  // The write comes after the three register reads and records the host's count as a0's new value.
  book.write(kMachineRegA0, count);
  return book;
}

// A count up to the length passes. Entry 37 keeps the count and entry 39 the remainder; for
// example, length 10 with count 3 leaves 7. A count above the length fails the range table. A
// length of 0x10000 and an fd of 0x10001 each fail their own check.
TEST(ECallHostWriteTest, CountWrittenBackAndChecked) {
  struct Case {
    uint32_t fd, length, count;
    std::string failure;
  };
  const Case cases[] = {
      {1, 10, 10, ""},
      {2, 10, 3, ""},
      {1, 0, 0, ""},
      {1, 10, 11, "u8/16 table error"},
      {1, 0x10000, 5, kFail + "ECallHostWrite(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:109)"},
      {0x10001, 10, 5, kFail + "ECallHostWrite(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:108)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Rig rig;
    const auto [out, failure] = run(rig, host_call(c.fd, 0x2000, c.length, c.count), [&](WitnessMode& x) {
      return exec_ECallHostWrite(x, Fp(kCycle), input_in(11), rig.layout());
    });
    EXPECT_EQ(failure, c.failure);
    if (!c.failure.empty()) continue;
    EXPECT_EQ(out, (std::array<uint32_t, 4>{48, 0, 0, 0}));
    EXPECT_EQ(rig.entry(37), Fp(c.count));
    EXPECT_EQ(rig.entry(39), Fp(c.length - c.count));
  }
}

// The plan splits the address into its word, addr >> 2, and its byte offset, addr & 3: 0x12340008
// gives 0x48D0002 with offset 0. s2 carries the count. The next state is 48 when nothing was read.
// It is 13 when the address is aligned and at least 4 bytes remain. Otherwise, for an unaligned
// address or a count under 4, it is 12.
TEST(ECallHostReadSetupTest, PlansByteAndWordCycles) {
  struct Case {
    uint32_t addr, length, count;
    std::array<uint32_t, 4> out;
    std::string failure;
  };
  const Case cases[] = {
      {0x2000, 8, 0, {48, 0x800, 0, 0}, ""},   // nothing read: done at once
      {0x2003, 8, 0, {48, 0x800, 3, 0}, ""},   // whatever the address
      {0x2000, 8, 4, {13, 0x800, 0, 4}, ""},   // aligned words
      {0x2003, 8, 5, {12, 0x800, 3, 5}, ""},   // unaligned: bytes first
      {0x2000, 8, 3, {12, 0x800, 0, 3}, ""},   // short: bytes only
      {0x12340008, 100, 20, {13, 0x48D0002, 0, 20}, ""},
      {0x2000, 0x10000, 5, {}, kFail + "ECallHostReadSetup(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:76)"},
      {0x2000, 8, 9, {}, "u8/16 table error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Rig rig;
    // The setup does not look at the descriptor's high half.
    const auto [out, failure] = run(rig, host_call(0x10000, c.addr, c.length, c.count), [&](WitnessMode& x) {
      return exec_ECallHostReadSetup(x, Fp(kCycle), input_in(10), rig.layout());
    });
    EXPECT_EQ(failure, c.failure);
    // The output is compared only for passing cases, because failing ones leave out at zero.
    if (c.failure.empty()) { EXPECT_EQ(out, c.out); }
  }
}

// Each call writes up to four words, one per slot, stepping the word address by the number of
// whole words in length, at most 4. Slots past that write to kHostReadScratch plus the slot index.
// s2 gets what is left: for length 67 that is 16 bytes written and 51 left, so state 13. For
// length 10 it is two words and 2 left, so state 12. With nothing left the state is 48.
TEST(ECallHostReadWordsTest, UpToFourWordsAndScratchSlots) {
  struct Case {
    uint32_t length;
    std::array<uint32_t, 4> out;
    std::array<uint32_t, 4> slots;  // word addresses written
  };
  constexpr uint32_t p = 0x900;
  const Case cases[] = {
      {4, {48, p + 1, 0, 0}, {p, kHostReadScratch + 1, kHostReadScratch + 2, kHostReadScratch + 3}},
      {5, {12, p + 1, 0, 1}, {p, kHostReadScratch + 1, kHostReadScratch + 2, kHostReadScratch + 3}},
      {8, {48, p + 2, 0, 0}, {p, p + 1, kHostReadScratch + 2, kHostReadScratch + 3}},
      {10, {12, p + 2, 0, 2}, {p, p + 1, kHostReadScratch + 2, kHostReadScratch + 3}},
      {16, {48, p + 4, 0, 0}, {p, p + 1, p + 2, p + 3}},
      {20, {13, p + 4, 0, 4}, {p, p + 1, p + 2, p + 3}},
      {67, {13, p + 4, 0, 51}, {p, p + 1, p + 2, p + 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TxnBook book;
    // Each planned address gets a recorded write, so every slot's write finds its transaction.
    for (uint32_t a : c.slots) book.write(a, 0xA5A5A5A5);
    Rig rig;
    const auto [out, failure] = run(rig, book, [&](WitnessMode& x) {
      return exec_ECallHostReadWords(x, Fp(kCycle), input_in(13), Fp(p), Fp(c.length), rig.layout());
    });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(out, c.out);
    // Slot i's address sits at entry 20 + 13 * i, the slots being 13 entries apart.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rig.entry(20 + 13 * i), Fp(c.slots[i])) << i;
  }
  // A slot that writes elsewhere than the plan finds a transaction for another address.
  TxnBook stray;
  // With length 4 only slot 0 targets p; slots 1 to 3 target scratch addresses, for which this
  // book has no transaction.
  for (uint32_t a : {p, p + 1, p + 2, p + 3}) stray.write(a, 0);
  Rig rig;
  EXPECT_EQ(run(rig, stray, [&](WitnessMode& x) {
              return exec_ECallHostReadWords(x, Fp(kCycle), input_in(13), Fp(p), Fp(4), rig.layout());
            }).second,
            "memory peek not in preflight");
}

// The byte at offset in word p is replaced by 0xAA, and then the position moves one byte on.
// Offset 3 wraps to offset 0 of p + 1, and the length drops by one: offset 3 with length 6 gives
// {13, p + 1, 0, 5}. The state is 48 when nothing is left, 12 for 1 to 3 bytes left, and 13 when
// at least 4 are left and the next offset is 0. Changing the other 16-bit half or the other byte
// of the same half fails at a check that depends on which half holds the offset. Length 0 fails in
// DecomposeLow2, and offset 4 fails a bit check.
TEST(ECallHostReadBytesTest, OneByteChangesAndTheRestStays) {
  struct Case {
    uint32_t offset, length;
    uint32_t old_word, new_word;
    std::array<uint32_t, 4> out;
    std::string failure;
  };
  constexpr uint32_t p = 0x900;
  const std::string at = kFail + "ECallHostReadBytes(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:";
  const Case cases[] = {
      {3, 6, 0x11223344, 0xAA223344, {13, p + 1, 0, 5}, ""},
      {1, 2, 0x11223344, 0x1122AA44, {12, p, 2, 1}, ""},
      {3, 1, 0x11223344, 0xAA223344, {48, p + 1, 0, 0}, ""},
      {2, 1, 0x11223344, 0x11AA3344, {48, p, 3, 0}, ""},
      {0, 2, 0x11223344, 0x112233AA, {12, p, 1, 1}, ""},
      {0, 2, 0x11223344, 0x11AA33AA, {}, at + "146)"},  // other half changed
      {2, 2, 0x11223344, 0x11AA33AA, {}, at + "144)"},
      {0, 2, 0x11223344, 0x1122AAAA, {}, at + "158)"},  // other byte of the half changed
      {3, 2, 0x11223344, 0xAAAA3344, {}, at + "156)"},
      {0, 0, 0x11223344, 0x11223344, {}, kFail + "DecomposeLow2(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:61)"},
      {4, 2, 0x11223344, 0x11223344, {},
       kFail + "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at  NondetBitReg ( "
               "qalgen/circuit/rv32im/v2/dsl/bits.qal :14:13)))"},
  };
  for (const Case& c : cases) {
    // The trace key packs both inputs, so offset 3 with length 6 shows as 306.
    SCOPED_TRACE(c.offset * 100 + c.length);
    TxnBook book;
    // The book holds the old word, records its read, and then records the write of the new word.
    book.word(p) = c.old_word;
    book.read(p);
    book.write(p, c.new_word);
    Rig rig;
    const auto [out, failure] = run(rig, book, [&](WitnessMode& x) {
      return exec_ECallHostReadBytes(x, Fp(kCycle), input_in(12), Fp(p), Fp(c.offset), Fp(c.length), rig.layout());
    });
    EXPECT_EQ(failure, c.failure);
    if (c.failure.empty()) { EXPECT_EQ(out, c.out); }
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
