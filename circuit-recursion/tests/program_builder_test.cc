// The shape of built programs: WOM_INIT first, micro-ops three to a row at dense addresses,
// unbroken Poseidon2 and SHA-256 runs, the four SET_GLOBAL rows and WOM_FINI last.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/builder/program_builder.h"

namespace ornix::recursion {
namespace {

uint32_t word(const RecursionProgram& p, size_t row, size_t col) { return p.row(row)[col].as_u32(); }

// The major selector of a row, or -1 when not exactly one is set.
int selector(const RecursionProgram& p, size_t row) {
  int sel = -1;
  for (size_t c = kSelMicro; c <= kSelCheckedBytesEval; ++c)
    if (word(p, row, c) == 1) sel = sel == -1 ? static_cast<int>(c) : -2;
  return sel;
}

TEST(ProgramBuilderTest, FrameAndPacking) {
  ProgramBuilder b;
  const Cell a = b.konst(Fp(1)), c = b.konst(Fp(2)), d = b.add(a, c);
  const Cell e = b.mul(d, d);  // opens a second micro row, left with two unused slots
  const Cell g0 = b.const_block(std::vector<std::array<Fp, 2>>(8, {Fp(3), Fp(0)}));
  const Cell g1 = b.hash_pair(g0, g0);
  const uint32_t end = b.next_address();
  auto prog = b.finish(g0, g1);
  ASSERT_TRUE(prog.ok());
  const RecursionProgram& p = *prog;
  EXPECT_EQ(p.code_size, kCodeSize);
  EXPECT_EQ(p.po2, kRecursionPo2);

  EXPECT_EQ(selector(p, 0), kSelMacro);
  EXPECT_EQ(word(p, 0, kMacroWomInit), 1u);
  // The zero row, then dense addresses, three per micro row.
  EXPECT_EQ(selector(p, 1), kSelMicro);
  EXPECT_EQ(word(p, 1, kWriteAddr), 0u);
  for (size_t col = kPayload; col < kCodeSize; ++col) EXPECT_EQ(word(p, 1, col), 0u);
  EXPECT_EQ((std::vector<uint32_t>{a.addr, c.addr, d.addr, e.addr}), (std::vector<uint32_t>{3, 4, 5, 6}));
  EXPECT_EQ(word(p, 2, kWriteAddr), 3u);
  EXPECT_EQ(word(p, 3, kWriteAddr), 6u);
  EXPECT_EQ(word(p, 3, micro_slot_column(1)), 0u);  // unused slot: CONST 0
  EXPECT_EQ(g0.addr, 9u);                            // a block starts on a fresh row
  // The Poseidon2 block: two loads, full, full, partial, full, full, output.
  const size_t p2 = 7;
  const int want[] = {kSelPoseidon2Load, kSelPoseidon2Load, kSelPoseidon2Full, kSelPoseidon2Full,
                      kSelPoseidon2Partial, kSelPoseidon2Full, kSelPoseidon2Full, kSelPoseidon2Output};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(selector(p, p2 + i), want[i]) << i;
  EXPECT_EQ(word(p, p2 + 1, kP2PrepFull), 1u);
  EXPECT_EQ(word(p, p2 + 7, kWriteAddr), g1.addr);
  // The end: SET_GLOBAL of each quarter, then WOM_FINI at the next free address.
  const size_t n = p.rows();
  ASSERT_EQ(n, p2 + 8 + 5);
  const uint32_t bases[] = {g0.addr, g0.addr + 4, g1.addr, g1.addr + 4};
  for (uint32_t q = 0; q < 4; ++q) {
    const size_t r = n - 5 + q;
    EXPECT_EQ(word(p, r, kMacroSetGlobal), 1u);
    EXPECT_EQ(word(p, r, kMacroOperandA), bases[q]);
    EXPECT_EQ(word(p, r, kMacroOperandB), q);
  }
  EXPECT_EQ(word(p, n - 1, kMacroWomFini), 1u);
  EXPECT_EQ(word(p, n - 1, kWriteAddr), end);
  for (size_t r = 0; r < n; ++r) EXPECT_GT(selector(p, r), 0) << r;
}

TEST(ProgramBuilderTest, ShaRunIsUnbroken) {
  ProgramBuilder b;
  std::vector<Cell> msg;
  for (int i = 0; i < 32; ++i) msg.push_back(b.konst(Fp(i)));
  b.sha256(msg);
  auto prog = b.finish(kZeroCell, kZeroCell);
  ASSERT_TRUE(prog.ok());
  const RecursionProgram& p = *prog;
  size_t first = 0;
  while (word(p, first, kSelMacro) != 1 || word(p, first, kMacroShaInit) != 1) ++first;
  std::vector<size_t> flags;
  for (size_t r = first; r < first + 4 + 2 * 68; ++r) {
    size_t f = 0;
    for (size_t c = kMacroShaInit; c <= kMacroShaExpand; ++c)
      if (word(p, r, c) == 1) f = c;
    flags.push_back(f);
  }
  std::vector<size_t> want(4, kMacroShaInit);
  for (int blk = 0; blk < 2; ++blk) {
    want.insert(want.end(), 16, kMacroShaLoad);
    want.insert(want.end(), 48, kMacroShaExpand);
    want.insert(want.end(), 4, kMacroShaFini);
  }
  EXPECT_EQ(flags, want);
}

TEST(ProgramBuilderTest, ProgramTooLongForPo2Eighteen) {
  for (size_t extra : {0, 1}) {
    ProgramBuilder b;
    // WOM_INIT + the zero row + micro rows + 4 SET_GLOBAL + WOM_FINI.
    const size_t micro_rows = kMaxProgramRows - 7 + extra;
    for (size_t i = 0; i < micro_rows * kMicroSlots; ++i) b.konst(Fp(1));
    auto prog = b.finish(kZeroCell, kZeroCell);
    if (extra == 0) {
      ASSERT_TRUE(prog.ok());
      EXPECT_EQ(prog->rows(), kMaxProgramRows);
    } else {
      ASSERT_FALSE(prog.ok());
      EXPECT_EQ(prog.error().to_string(),
                "recursion program of 261121 rows is longer than the 261120 rows a proof at po2 18 holds");
    }
  }
}

TEST(ProgramBuilderDeathTest, ChainedMixNeedsAMixBefore) {
  ProgramBuilder b;
  const Cell a = b.konst(Fp(1));
  EXPECT_EXIT(b.mix_rng(a, a, true), ::testing::ExitedWithCode(101), "must follow a MIX_RNG");
}

}  // namespace
}  // namespace ornix::recursion
