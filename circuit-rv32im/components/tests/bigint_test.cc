// The big-integer accelerator's cycles in witness mode: the ecall's state, the 16-byte reads
// and writes with their address checks, and the decoding and memory operations of a step.
#include <gtest/gtest.h>

#include "circuit-rv32im/components/bigint.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/txn_book.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Each expected failure below is this prefix followed by the location of the constraint that did
// not hold. An empty expected string means the run must succeed and its results are then checked.
const std::string kFail = "[2]: eqz failure at: ";
// The failure text when a register that must hold a single bit is given another value. It is used
// for the x5 = 2 case.
const std::string kBitFail =
    kFail +
    "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at  NondetBitReg ( "
    "qalgen/circuit/rv32im/v2/dsl/bits.qal :14:13)))";
using State = BigIntStateStruct<Fp>;

// The new pc is the word address of x7 minus one. For example, 0x00020000 / 4 = 0x8000 gives
// 0x7FFF, and 0x00010010 / 4 = 0x4004 gives 0x4003. The mode is copied from x5, which must be 0 or
// 1. x5 = 2 fails the bit check, and x5 = 0x00010000 fails a constraint of the ecall itself.
TEST(BigIntEcallTest, RegistersStartTheProgram) {
  struct Case {
    uint32_t x5, x7;
    uint32_t mode, pc;
    std::string failure;
  };
  const Case cases[] = {
      {1, 0x00020000, 1, 0x7FFF, ""},
      {0, 0x00010010, 0, 0x4003, ""},
      {0x00010000, 0x00020000, 0, 0, kFail + "BigIntEcall(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:42)"},
      {2, 0x00020000, 0, 0, kBitFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x5);
    // The book holds both register values and records one read of each at its machine-register
    // word, x5 before x7.
    TxnBook book;
    book.set_reg(5, c.x5);
    book.set_reg(7, c.x7);
    book.read(kMachineRegBase + 5);
    book.read(kMachineRegBase + 7);
    Rig rig(46);
    State s{};
    EXPECT_EQ(run_on(rig, book, &s, [](WitnessMode& x, Layout l) { return exec_BigIntEcall(x, Fp(kCycle), l); }),
              c.failure);
    // A failed run leaves nothing to check, so the state fields are only compared for succeeding
    // cases.
    if (!c.failure.empty()) continue;
    EXPECT_EQ(s[bigint_field::kIsEcall], Fp(1));
    EXPECT_EQ(s[bigint_field::kMode], Fp(c.mode));
    EXPECT_EQ(s[bigint_field::kPc], Fp(c.pc));
    EXPECT_EQ(s[bigint_field::kNextState], Fp(41));
    // The ecall clears all 16 data bytes of the accelerator state.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(s[bigint_field::kData + i], Fp()) << i;
  }
}

// The read and the write of 16 bytes must fail identically for each address. In mode 0, 0x00010000
// and 0xBFFEFFF0 pass, but 0x0000FFF0 below and 0xC0000000 above are rejected. In mode 1,
// 0xC0000000 passes and 0xBFFF0000 is rejected. The misaligned 0x00010002 fails in mode 0.
TEST(BigIntWordsTest, AddressChecksOfReadsAndWrites) {
  struct Case {
    uint32_t addr, mode;
    std::string failure;
  };
  const Case cases[] = {
      {0x00010000, 0, ""},
      {0xBFFEFFF0, 0, ""},
      {0x00010002, 0, kFail + "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:67)"},
      {0xC0000000, 0, "u8/16 table error"},
      {0xC0000000, 1, ""},
      {0xBFFF0000, 1, kFail + "BigIntAddr(qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal:65)"},
      {0x0000FFF0, 0, kFail + "AddrDecomposeBits(qalgen/circuit/rv32im/v2/dsl/u32.qal:87)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    // The word address of the first of the four words, e.g. 0x00010000 / 4 = 0x4000.
    const uint32_t w = c.addr / 4;
    TxnBook reads;
    // The words are 0x04030201, 0x08070605, 0x0C0B0A09 and 0x100F0E0D, so their little-endian
    // bytes are 1 through 16.
    for (uint32_t i = 0; i < 4; ++i) reads.word(w + i) = 0x04030201 + 0x04040404 * i;
    for (uint32_t i = 0; i < 4; ++i) reads.read(w + i);
    Rig rig(90);
    rig.set_txns(reads.txns());
    std::array<Fp, 16> bytes{};
    // The address is passed as its low and high 16-bit halves.
    const ValU32Struct<Fp> a{Fp(c.addr & 0xFFFF), Fp(c.addr >> 16)};
    EXPECT_EQ(failure_of([&] {
                bytes = rig.witness([&](WitnessMode& x) {
                  return exec_BigIntReadWord(x, Fp(kCycle), a, Fp(c.mode), rig.layout());
                });
              }),
              c.failure);
    if (c.failure.empty()) {
      for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], Fp(i + 1)) << i;
    }

    // The write is checked against recorded writes of the same four words. The bytes it writes
    // come from the rig's witness bytes, not from an input.
    TxnBook writes;
    for (uint32_t i = 0; i < 4; ++i) writes.write(w + i, 0x04030201 + 0x04040404 * i);
    Rig wr(90);
    wr.set_txns(writes.txns());
    std::array<uint8_t, 16> witness;
    for (uint8_t i = 0; i < 16; ++i) witness[i] = static_cast<uint8_t>(i + 1);
    wr.set_bigint_bytes(witness);
    EXPECT_EQ(failure_of([&] {
                bytes = wr.witness([&](WitnessMode& x) {
                  return exec_BigIntWriteBytes(x, Fp(kCycle), a, Fp(c.mode), wr.layout());
                });
              }),
              c.failure);
    if (c.failure.empty()) {
      // The write returns the witness bytes it stored.
      for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], Fp(i + 1)) << i;
    }
  }
}

// A step after `prev_is_ecall` executing `inst` with x10 = 0x00100000.
struct StepCase {
  // The instruction word, fetched from word kPc + 1. Bits 16..20 select the address register,
  // which is x10 in every case.
  uint32_t inst;
  bool prev_is_ecall;
  // Empty when the step touches no memory, so that only the witness bytes fill the data.
  std::vector<uint32_t> word_addrs;  // the 16 bytes' words
  bool writes;
  // The expected kPolyOp, kCoeff and kNextState of the resulting state.
  uint32_t op, coeff, next;
  std::string failure;
};

// The low 16 bits of the instruction scale the base word 0x40000 (x10 / 4) by four words each.
// Offset 2 gives 0x40008 and offset 1 gives 0x40004. Offset 8191 is accepted, while 0x2000 fails
// normalization. Without a preceding ecall, the first case moves to state 48 instead of 41.
TEST(BigIntStepTest, DecodesAndMovesSixteenBytes) {
  const StepCase cases[] = {
      {0x006A0002, true, {0x40008, 0x40009, 0x4000A, 0x4000B}, false, 0, 3, 41, ""},
      {0x006A0002, false, {0x40008, 0x40009, 0x4000A, 0x4000B}, false, 0, 3, 48, ""},
      {0x15EA0001, false, {0x40004, 0x40005, 0x40006, 0x40007}, true, 5, 7, 41, ""},
      {0x210A1FFF, false, {}, false, 1, 0, 41, ""},  // witness bytes only, offset 8191
      {0x210A2000, false, {}, false, 0, 0, 0, kFail + "NormalizeU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:46)"},
      {0x310A0000, false, {}, false, 0, 0, 0, kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)"},
  };
  // This is the pc the ecall produces from x7 = 0x00020000, so the step fetches word 0x8000.
  constexpr uint32_t kPc = 0x7FFF;
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.inst);
    TxnBook book;
    book.word(kPc + 1) = c.inst;
    book.set_reg(10, 0x00100000);
    const uint32_t reg = (c.inst >> 16) & 31;
    // The transactions are recorded in this order: the fetch, the register read, and then the four
    // word accesses.
    book.read(kPc + 1);
    book.read(kMachineRegBase + reg);
    for (uint32_t i = 0; i < c.word_addrs.size(); ++i) {
      if (c.writes)
        book.write(c.word_addrs[i], 0x04030201 + 0x04040404 * i);
      else
        book.read(c.word_addrs[i]);
    }
    State prev{};
    // Only the ecall flag and the pc of the previous state are set; everything else is zero.
    prev[bigint_field::kIsEcall] = Fp(c.prev_is_ecall ? 1 : 0);
    prev[bigint_field::kPc] = Fp(kPc);
    Rig rig(bigint_step::kSize);
    std::array<uint8_t, 16> witness;
    for (uint8_t i = 0; i < 16; ++i) witness[i] = static_cast<uint8_t>(i + 1);
    rig.set_bigint_bytes(witness);
    State s{};
    EXPECT_EQ(run_on(rig, book, &s, [&](WitnessMode& x, Layout l) { return exec_BigIntStep(x, Fp(kCycle), prev, l); }),
              c.failure);
    if (!c.failure.empty()) continue;
    // A step clears the ecall flag and advances the pc by one word.
    EXPECT_EQ(s[bigint_field::kIsEcall], Fp());
    EXPECT_EQ(s[bigint_field::kPc], Fp(kPc + 1));
    EXPECT_EQ(s[bigint_field::kPolyOp], Fp(c.op));
    EXPECT_EQ(s[bigint_field::kCoeff], Fp(c.coeff));
    EXPECT_EQ(s[bigint_field::kNextState], Fp(c.next));
    const bool witness_only = c.word_addrs.empty();
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_EQ(s[bigint_field::kData + i], witness_only || c.writes ? Fp(i + 1) : Fp()) << i;
    if (witness_only) {
      // With no memory access, every zero-count entry of the step must stay zero.
      for (size_t k : bigint_step::kZeroCounts) EXPECT_EQ(rig.entry(bigint_step::kZeroList + k), Fp()) << k;
    }
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
