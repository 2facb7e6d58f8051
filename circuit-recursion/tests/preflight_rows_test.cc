// Preflight rows the builder does not emit: BIT_OP_SHORTS, the stored-word SHA_LOAD and
// CHECKED_BYTES_EVAL, on hand-made rows.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "circuit-recursion/preflight/recursion_preflight.h"

namespace ornix::recursion {
namespace {

using Row = std::array<Fp, kCodeSize>;

// A CONST micro row: the slot's opcode word stays 0, CONST, and (c0, c1) land in the first two
// elements at `addr`.
Row konst_row(uint32_t addr, uint32_t c0, uint32_t c1) {
  Row r{};
  r[kWriteAddr] = Fp(addr);
  r[kSelMicro] = Fp::one();
  r[kPayload + 1] = Fp(c0);
  r[kPayload + 2] = Fp(c1);
  return r;
}

// A macro row with one sub-kind flag set, two operand addresses and an operand type; the result
// goes to `write_addr`.
Row macro(size_t flag, uint32_t write_addr, uint32_t a, uint32_t b, uint32_t type) {
  Row r{};
  r[kWriteAddr] = Fp(write_addr);
  r[kSelMacro] = Fp::one();
  r[flag] = Fp::one();
  r[kMacroOperandA] = Fp(a);
  r[kMacroOperandB] = Fp(b);
  r[kMacroOperandType] = Fp(type);
  return r;
}

TEST(PreflightRowsTest, BitOpShorts) {
  struct Case {
    std::array<uint32_t, 4> ab;  // a.c0, a.c1, b.c0, b.c1
    uint32_t type;
    FpExt want;
  };
  // Type 0 works on each 16-bit half and keeps both halves as elements: (12 ^ 10, 10 ^ 6) = (6,
  // 12). Type 1 ANDs the halves and packs them as c0 + (c1 << 16) into one element: 0x1234 &
  // 0x0FF0 = 0x0230 and 0x00F0 & 0x0F0F = 0. All ones gives 0xFFFFFFFF, reduced into the field.
  for (const Case& c : {Case{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1, FpExt(Fp(268435453))},
                        Case{{12, 10, 10, 6}, 0, FpExt(Fp(6), Fp(12), Fp(), Fp())},
                        Case{{0x1234, 0x00F0, 0x0FF0, 0x0F0F}, 1, FpExt(Fp(0x0230 + (0x0000u << 16)))}}) {
    RecursionPreflight pf{WordQueue()};
    // Operand a is stored at address 1 and b at address 4, the addresses the macro row names.
    ASSERT_TRUE(pf.step(0, konst_row(1, c.ab[0], c.ab[1])).ok());
    ASSERT_TRUE(pf.step(1, konst_row(4, c.ab[2], c.ab[3])).ok());
    ASSERT_TRUE(pf.step(2, macro(kMacroBitOpShorts, 10, 1, 4, c.type)).ok());
    EXPECT_EQ(pf.wom()[10], c.want) << c.type;
  }
}

TEST(PreflightRowsTest, ShaLoadStoredWordForm) {
  // One block whose 16 words are loaded in the stored-word form: word 0 is the Montgomery
  // word of the element at its address, the rest are zero. SHA_FINI compresses it.
  RecursionPreflight pf{WordQueue()};
  size_t cycle = 0;
  // The cycle counter gives each row its index in order; any failing step stops the test.
  auto step = [&](const Row& r) { ASSERT_TRUE(pf.step(cycle++, r).ok()); };
  step(konst_row(1, 77, 0));
  for (int i = 0; i < 4; ++i) step(macro(kMacroShaInit, 0, 0, 0, 0));
  // Only the first SHA_LOAD names address 1, so that word comes from the stored element 77 and the
  // other fifteen are zero.
  step(macro(kMacroShaLoad, 0, 1, 0, 0));
  for (int i = 1; i < 16; ++i) step(macro(kMacroShaLoad, 0, 0, 0, 0));
  for (int i = 0; i < 48; ++i) step(macro(kMacroShaExpand, 0, 0, 0, 0));
  // Four SHA_FINI rows write the digest from address 20 on; the expected values below are read at
  // addresses 20 to 27.
  for (int i = 0; i < 4; ++i) step(macro(kMacroShaFini, 20, 23 - i, 27 - i, 0));
  Sha256State state = kSha256Init;
  // The native block takes the element's raw word byte-swapped; the other fifteen words are zero.
  uint32_t block[16] = {__builtin_bswap32(Fp(77).raw())};
  sha256_compress_words(state, block);
  for (uint32_t i = 0; i < 8; ++i) {
    // Each state word is byte-swapped back and split, low 16 bits into c0 and high 16 bits into
    // c1.
    const uint32_t h = __builtin_bswap32(state[i]);
    EXPECT_EQ(pf.wom()[20 + i], FpExt(Fp(h & 0xFFFF), Fp(h >> 16), Fp(), Fp())) << i;
  }
  // Every row after the CONST row has `run_start` 0, so all the SHA rows continue one run.
  for (const RowRecord& r : std::vector<RowRecord>(pf.records().begin() + 1, pf.records().end()))
    EXPECT_EQ(r.run_start, 0u);
}

TEST(PreflightRowsTest, CheckedBytesEval) {
  // The evaluation point 3 + 1·X, written by the CONST row at address 1.
  const FpExt x(Fp(3), Fp(1), Fp(), Fp());
  // The first four words hold the bytes 1 to 16, least significant byte first; the fifth word is
  // left over for the second evaluation.
  RecursionPreflight pf{WordQueue(std::vector<uint32_t>{0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0xFF})};
  ASSERT_TRUE(pf.step(0, konst_row(1, 3, 1)).ok());
  Row r{};
  r[kWriteAddr] = Fp(5);
  r[kSelCheckedBytesEval] = Fp::one();
  r[kPayload] = Fp(1);  // the evaluation point's address
  ASSERT_TRUE(pf.step(1, r).ok());
  FpExt want, pow = FpExt::one();
  // Byte i + 1 is weighted by x^i, for i from 0 to 15.
  for (uint32_t i = 0; i < 16; ++i, pow *= x) want += pow * Fp(i + 1);
  EXPECT_EQ(pf.wom()[5], want);
  EXPECT_EQ(pf.records()[1].run_start, 0u);
  // Four more words are needed than remain.
  r[kWriteAddr] = Fp(6);
  Status s = pf.step(2, r);
  ASSERT_FALSE(s.ok());
  // Only the word 0xFF remains, but an evaluation takes four.
  EXPECT_EQ(s.error().message(), "recursion input ran short: 4 words needed, 1 left");
}

}  // namespace
}  // namespace ornix::recursion
