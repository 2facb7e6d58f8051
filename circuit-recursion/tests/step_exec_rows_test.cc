// Single rows of the row kernel over hand-set buffers: the cells each operation writes, the
// memory accesses it hands on, the outputs, and the failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "circuit-recursion/tests/kernel_harness.h"
#include "zkp/core/hash/poseidon2_constants.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {
namespace {

using Entry = std::array<uint32_t, 5>;
constexpr size_t kRow = 80;  // leaves room for back distance 68

// An entry as the table holds it: canonical address, Montgomery value words.
Entry entry(uint32_t addr, uint32_t e0, uint32_t e1 = 0, uint32_t e2 = 0, uint32_t e3 = 0) {
  // The address is kept as given, while each value element goes through Fp(...).raw(), so unset
  // elements become the raw word of zero.
  return {addr, Fp(e0).raw(), Fp(e1).raw(), Fp(e2).raw(), Fp(e3).raw()};
}

// Reads a data cell of kRow, or of another row if one is given, as a plain integer.
uint32_t cell(RowHarness& h, size_t col, size_t row = kRow) { return h.data_at(row, col).as_u32(); }

// Bits of a 32-bit word into 32 cells of a row.
void set_word(RowHarness& h, size_t row, size_t col, uint32_t w) {
  // Bit k goes to column col + k, least significant first, the layout that word reads back.
  for (size_t k = 0; k < 32; ++k) h.data_at(row, col + k) = Fp((w >> k) & 1u);
}
uint32_t word(RowHarness& h, size_t col, size_t row = kRow) {
  uint32_t w = 0;
  for (size_t k = 0; k < 32; ++k) w |= cell(h, col + k, row) << k;
  return w;
}

TEST(StepExecRowsTest, MicroSlots) {
  {  // three CONST slots
    RowHarness h;
    // Column 0 is the write address and column 1 the micro selector. Each slot takes four columns
    // from 8: an op code, then three operands. With op 0 in every slot, each slot writes its
    // operands as elements 0 to 2 at address 1000 + slot.
    h.set_row(kRow, {{0, 1000}, {1, 1}, {9, 7}, {10, 8}, {11, 9}, {13, 11}, {14, 12}, {15, 13}, {17, 21}, {18, 22}, {19, 23}});
    const auto handed = h.run(kRow);
    const Entry z = entry(0, 0);
    // Each slot hands on three entries, two reads and then its write; here the two read entries
    // are entry(0, 0).
    EXPECT_EQ(handed, (std::vector<Entry>{z, z, entry(1000, 7, 8, 9), z, z, entry(1001, 11, 12, 13), z, z,
                                          entry(1002, 21, 22, 23)}));
    for (size_t s = 0; s < 3; ++s) {
      // Slot s keeps a one-hot of its 11 op codes in columns 90 + 12s onward, with op 0 set here,
      // and leaves its aux column 101 + 12s unset.
      for (size_t k = 0; k < 11; ++k) EXPECT_EQ(cell(h, 90 + 12 * s + k), k == 0 ? 1u : 0u);
      EXPECT_EQ(h.data_at(kRow, 101 + 12 * s), Fp::invalid());
    }
  }
  struct Case {
    std::string name;
    uint32_t op, a, b, c;
    FpExt at_a, at_b;
    Entry result;
    uint32_t aux;  // 0xFFFFFFFF: unset
  };
  const FpExt x(Fp(3), Fp(5), Fp(7), Fp(11)), y(Fp(100), Fp(200), Fp(300), Fp(400));
  const uint32_t p = Fp::kP;
  const FpExt xi = x.inv();
  // SUB (3 - 100, 5 - 200, ...) gives p - 97, p - 195, p - 293, p - 389. MUL (1 + z) times z^3
  // gives z^3 + z^4 with z^4 = -11. Op 4 is INV when b is 1 and IS_ZERO when b is 0. IS_ZERO
  // judges element 0 only, so (0, 1) gives 1, and its aux holds 1/9 for 9. EQ of unequal values
  // writes their difference (0, 0, 0, -1). EXTRACT (0, 1) picks element 1, which is 31.
  const std::vector<Case> cases = {
      {"SUB", 2, 10, 20, 0, x, y, entry(500, p - 97, p - 195, p - 293, p - 389), 0xFFFFFFFF},
      {"MUL", 3, 10, 20, 0, FpExt(Fp(1), Fp(1), Fp(), Fp()), FpExt(Fp(), Fp(), Fp(), Fp(1)), entry(500, p - 11, 0, 0, 1),
       0xFFFFFFFF},
      {"INV", 4, 10, 1, 0, x, {}, {500, xi[0].raw(), xi[1].raw(), xi[2].raw(), xi[3].raw()}, 0xFFFFFFFF},
      {"INV of 0", 4, 10, 1, 0, {}, {}, entry(500, 0), 0xFFFFFFFF},
      {"IS_ZERO of (0, 1)", 4, 10, 0, 0, FpExt(Fp(), Fp(1), Fp(), Fp()), {}, entry(500, 1), 0},
      {"IS_ZERO of 9", 4, 10, 0, 0, FpExt(Fp(9)), {}, entry(500, 0), Fp(9).inv().as_u32()},
      {"EQ unequal records the difference", 5, 10, 20, 0, x, FpExt(Fp(3), Fp(5), Fp(7), Fp(12)), entry(500, 0, 0, 0, p - 1),
       0xFFFFFFFF},
      {"READ_IOP_HEADER", 6, 3, 2, 0, {}, {}, entry(500, 0), 0xFFFFFFFF},
      {"EXTRACT (2, 0) by the polynomial", 10, 10, 2, 0, FpExt(Fp(30), Fp(31), Fp(32), Fp(33)), {}, entry(500, 34),
       0xFFFFFFFF},
      {"EXTRACT (0, 1)", 10, 10, 0, 1, FpExt(Fp(30), Fp(31), Fp(32), Fp(33)), {}, entry(500, 31), 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowHarness h;
    // The cases place operand a at address 10 and operand b at 20.
    h.wom[10] = c.at_a;
    h.wom[20] = c.at_b;
    // Only slot 0 gets an op; slots 1 and 2 keep op 0 with zero operands.
    h.set_row(kRow, {{0, 500}, {1, 1}, {8, c.op}, {9, c.a}, {10, c.b}, {11, c.c}});
    const auto handed = h.run(kRow);
    ASSERT_EQ(handed.size(), 9u);
    // handed[2] is slot 0's write, after its two reads.
    EXPECT_EQ(handed[2], c.result);
    // An unset aux is compared by its raw word 0xFFFFFFFF, a set one through Fp(aux).raw().
    EXPECT_EQ(h.data_at(kRow, 101).raw(), c.aux == 0xFFFFFFFF ? c.aux : Fp(c.aux).raw());
    for (size_t k = 0; k < 11; ++k) EXPECT_EQ(cell(h, 90 + k), k == c.op ? 1u : 0u);
  }
}

TEST(StepExecRowsTest, SelectMixRngAndReadIopBody) {
  {
    RowHarness h;
    h.wom[7] = FpExt(Fp(1), Fp(9), Fp(8), Fp(6));
    h.wom[32] = FpExt(Fp(50), Fp(51), Fp(52), Fp(53));
    // Op 9 with a = 7, b = 30, c = 2 reads the cell at 7 and then the cell at 32, and writes that
    // cell's value to 500.
    h.set_row(kRow, {{0, 500}, {1, 1}, {8, 9}, {9, 7}, {10, 30}, {11, 2}});
    const auto handed = h.run(kRow);
    EXPECT_EQ(handed[0], entry(7, 1, 9, 8, 6));
    EXPECT_EQ(handed[1], entry(32, 50, 51, 52, 53));
    EXPECT_EQ(handed[2], entry(500, 50, 51, 52, 53));
  }
  {  // three chained mixes after a row whose last aux holds 77
    RowHarness h;
    h.wom[10] = FpExt(Fp(3), Fp(5), Fp(7), Fp(11));
    h.wom[20] = FpExt(Fp(13), Fp(17), Fp(19), Fp(23));
    h.data_at(kRow - 1, 125) = Fp(77);
    // Op 8 in all three slots: slot 0 takes (10, 20) with c = 2, slot 1 the same pair with c = 3,
    // slot 2 the reversed pair with c = 1. Each slot multiplies the previous aux by c, starting
    // from column 125 of the row before. It then shifts in lanes 1 and 0 of a and lanes 1 and 0 of
    // b in 16-bit steps.
    h.set_row(kRow, {{0, 500}, {1, 1}, {8, 8}, {9, 10}, {10, 20}, {11, 2}, {12, 8}, {13, 10}, {14, 20}, {15, 3},
                     {16, 8}, {17, 20}, {18, 10}, {19, 1}});
    h.run(kRow);
    const Fp k(1u << 16);
    auto mix = [&](Fp q, Fp a0, Fp a1, Fp b0, Fp b1) { return (((q * k + a1) * k + a0) * k + b1) * k + b0; };
    const Fp v0 = mix(Fp(2) * Fp(77), Fp(3), Fp(5), Fp(13), Fp(17));
    const Fp v1 = mix(Fp(3) * v0, Fp(3), Fp(5), Fp(13), Fp(17));
    const Fp v2 = mix(v1, Fp(13), Fp(17), Fp(3), Fp(5));
    EXPECT_EQ(h.data_at(kRow, 101), v0);
    EXPECT_EQ(h.data_at(kRow, 113), v1);
    EXPECT_EQ(h.data_at(kRow, 125), v2);
    // The last slot's aux is also copied to column 46.
    EXPECT_EQ(h.data_at(kRow, 46), v2);
  }
  {  // an unset predecessor counts as zero, whatever c is
    RowHarness h;
    h.wom[10] = FpExt(Fp(3), Fp(5), Fp(7), Fp(11));
    h.wom[20] = FpExt(Fp(13), Fp(17), Fp(19), Fp(23));
    h.set_row(kRow, {{0, 500}, {1, 1}, {8, 8}, {9, 10}, {10, 20}, {11, 5}});
    h.run(kRow);
    // With zero carried in, the value is 5·2^48 + 3·2^32 + 17·2^16 + 13, reduced into the field.
    EXPECT_EQ(h.data_at(kRow, 101), Fp::from_u64((5ull << 48) + (3ull << 32) + (17ull << 16) + 13));
  }
  {  // READ_IOP_BODY in every slot takes successive input values
    RowHarness h;
    h.iop = {FpExt(Fp(1)), FpExt(Fp(2)), FpExt(Fp(3))};
    // Op 7 in each slot pops the queue in slot order, so the writes at 500, 501, 502 get 1, 2, 3.
    h.set_row(kRow, {{0, 500}, {1, 1}, {8, 7}, {12, 7}, {16, 7}});
    const auto handed = h.run(kRow);
    EXPECT_EQ(handed[2], entry(500, 1));
    EXPECT_EQ(handed[5], entry(501, 2));
    EXPECT_EQ(handed[8], entry(502, 3));
  }
}

TEST(StepExecRowsTest, MacroRows) {
  {  // SET_GLOBAL of quarter 2 from address 40
    RowHarness h;
    for (uint32_t i = 0; i < 4; ++i)
      h.wom[40 + i] = FpExt(Fp(1400 + 10 * i), Fp(1401 + 10 * i), Fp(1402 + 10 * i), Fp(1403 + 10 * i));
    // Column 18 holds the base address 40 and column 19 the quarter 2. So the four cells' lanes 0
    // and 1 land in out[16] to out[23], for example cell 3 in out[22] and out[23].
    h.set_row(kRow, {{2, 1}, {17, 1}, {18, 40}, {19, 2}});
    const auto handed = h.run(kRow);
    ASSERT_EQ(handed.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(handed[i], entry(40 + i, 1400 + 10 * i, 1401 + 10 * i, 1402 + 10 * i, 1403 + 10 * i));
      EXPECT_EQ(h.out[16 + 2 * i], Fp(1400 + 10 * i));
      EXPECT_EQ(h.out[17 + 2 * i], Fp(1401 + 10 * i));
    }
    // Outputs of the other quarters stay unset.
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(h.out[k], Fp::invalid());
    for (size_t c = 5; c <= 10; ++c) EXPECT_EQ(cell(h, c), 0u);
    // Columns 11 to 14 hold a one-hot of the quarter, so quarter 2 sets column 13.
    for (size_t c = 11; c <= 14; ++c) EXPECT_EQ(cell(h, c), c == 13 ? 1u : 0u);
  }
  {  // BIT_AND_ELEM of p - 1 with itself
    RowHarness h;
    h.wom[10] = h.wom[20] = FpExt(Fp(Fp::kP - 1));
    // The column-11 row reads addresses 10 and 20 and writes to 300. p - 1 with itself returns p -
    // 1, and the test expects columns 36 to 89 zero and 90 to 97 one.
    h.set_row(kRow, {{0, 300}, {2, 1}, {11, 1}, {18, 10}, {19, 20}});
    const auto handed = h.run(kRow);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2], entry(300, Fp::kP - 1));
    for (size_t c = 36; c <= 97; ++c) EXPECT_EQ(cell(h, c), c >= 90 ? 1u : 0u) << c;
  }
  struct Shorts {
    uint32_t type;
    FpExt a, b;
    Entry result;
  };
  // Column 12 with type 0 combines element 0 with element 0 and element 1 with element 1 by XOR:
  // 12 ^ 10 = 6, 10 ^ 6 = 12. (2^16 + 3) ^ 1 = 2^16 + 2 keeps the bit above 16.
  for (const Shorts& s : {Shorts{1, FpExt(Fp(0xFFFF), Fp(0xFFFF), Fp(), Fp()), FpExt(Fp(0xFFFF), Fp(0xFFFF), Fp(), Fp()),
                                 entry(300, 268435453)},
                          Shorts{0, FpExt(Fp(12), Fp(10), Fp(), Fp()), FpExt(Fp(10), Fp(6), Fp(), Fp()), entry(300, 6, 12)},
                          Shorts{0, FpExt(Fp((1u << 16) + 3)), FpExt(Fp(1)), entry(300, (1u << 16) + 2)}}) {
    RowHarness h;
    h.wom[10] = s.a;
    h.wom[20] = s.b;
    h.set_row(kRow, {{0, 300}, {2, 1}, {12, 1}, {18, 10}, {19, 20}, {20, s.type}});
    const auto handed = h.run(kRow);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2], s.result);
  }
  {  // WOM_INIT and WOM_FINI hand nothing on
    RowHarness h;
    // Column 9 marks WOM_INIT with address 9; column 10 marks WOM_FINI with address 77, in the
    // next row.
    h.set_row(kRow, {{0, 9}, {2, 1}, {9, 1}});
    h.set_row(kRow + 1, {{0, 77}, {2, 1}, {10, 1}});
    EXPECT_TRUE(h.run(kRow).empty());
    EXPECT_TRUE(h.run(kRow + 1).empty());
    for (size_t c = 5; c <= 10; ++c) EXPECT_EQ(cell(h, c), 0u);
    for (size_t c = 11; c <= 127; ++c) EXPECT_EQ(h.data_at(kRow, c), Fp::invalid());
    // The FINI row records its address in column 11 with columns 12 to 15 zero, while the INIT row
    // leaves column 11 onward unset.
    EXPECT_EQ(cell(h, 11, kRow + 1), 77u);
    for (size_t c = 12; c <= 15; ++c) EXPECT_EQ(cell(h, c, kRow + 1), 0u);
  }
  {  // all selectors zero: nothing written
    RowHarness h;
    EXPECT_TRUE(h.run(kRow).empty());
    for (size_t c = 0; c < kDataColumns; ++c) EXPECT_EQ(h.data_at(kRow, c), Fp::invalid());
  }
}

TEST(StepExecRowsTest, ShaRows) {
  {  // round 0 of "abc": the initial value in the four rows before
    RowHarness h;
    for (size_t b = 1; b <= 4; ++b) {
      // Row kRow - b holds word b - 1 of the initial value at column 26 and word 4 + b - 1 at
      // column 60. So one row back holds a and e, and four rows back holds d and h.
      set_word(h, kRow - b, 26, kSha256Init[b - 1]);
      set_word(h, kRow - b, 60, kSha256Init[4 + b - 1]);
    }
    // The message word, "abc" plus 0x80, sits at 10 as (lo, hi) halves 0x6261 and 0x8063. The
    // first round constant sits at 20 in halves. Column 15 marks SHA_LOAD, and column 20 holds
    // type 1.
    h.wom[10] = FpExt(Fp(0x6261), Fp(0x8063), Fp(), Fp());
    h.wom[20] = FpExt(Fp(kSha256RoundConstants[0] & 0xFFFF), Fp(kSha256RoundConstants[0] >> 16), Fp(), Fp());
    h.set_row(kRow, {{0, 1}, {2, 1}, {15, 1}, {18, 10}, {19, 20}, {20, 1}});
    EXPECT_EQ(h.run(kRow).size(), 2u);
    EXPECT_EQ(cell(h, 58), 256973u);
    EXPECT_EQ(cell(h, 59), 154983u);
    EXPECT_EQ(cell(h, 92), 214562u);
    EXPECT_EQ(cell(h, 93), 129575u);
    // These are a and e after round 0, and W_0 = 0x61626380, the big-endian reading of the same
    // four bytes.
    EXPECT_EQ(word(h, 26), 0x5D6AEBCDu);
    EXPECT_EQ(word(h, 60), 0xFA2A4622u);
    EXPECT_EQ(word(h, 94), 0x61626380u);
    for (auto [c, v] : {std::pair{5, 3u}, {6, 2u}, {7, 3u}, {8, 1u}, {9, 0u}, {10, 0u}}) EXPECT_EQ(cell(h, c), v) << c;
  }
  {  // all ones: carries stored modulo 4
    RowHarness h;
    for (size_t b = 1; b <= 4; ++b) {
      set_word(h, kRow - b, 26, 0xFFFFFFFF);
      set_word(h, kRow - b, 60, 0xFFFFFFFF);
    }
    h.wom[10] = h.wom[20] = FpExt(Fp(0xFFFF), Fp(0xFFFF), Fp(), Fp());
    h.set_row(kRow, {{2, 1}, {15, 1}, {18, 10}, {19, 20}, {20, 1}});
    h.run(kRow);
    // These are sums of seven and six all-ones halves. Wrapped to 32 bits, 7 × 0xFFFFFFFF gives
    // 0xFFFFFFF9 and 6 × 0xFFFFFFFF gives 0xFFFFFFFA.
    EXPECT_EQ(cell(h, 58), 7u * 0xFFFF);
    EXPECT_EQ(cell(h, 92), 6u * 0xFFFF);
    EXPECT_EQ(word(h, 26), 0xFFFFFFF9u);
    EXPECT_EQ(word(h, 60), 0xFFFFFFFAu);
    EXPECT_EQ(cell(h, 5), 2u);
    EXPECT_EQ(cell(h, 7), 1u);
  }
  {  // the stored-word form: the Montgomery word of element 0, and the top-bit count
    // Type 0 takes W as the byte-reversed raw word of element 0. Column 9 holds the count the test
    // expects: 1 for Fp(1) and 0 for the other raw value.
    for (auto [value, count] : {std::pair{Fp(1), 1u}, {Fp::from_raw(0x78000000), 0u}}) {
      RowHarness h;
      for (size_t b = 1; b <= 4; ++b) set_word(h, kRow - b, 26, 0), set_word(h, kRow - b, 60, 0);
      h.wom[10] = FpExt(value);
      h.set_row(kRow, {{2, 1}, {15, 1}, {18, 10}, {19, 20}, {20, 0}});
      h.run(kRow);
      EXPECT_EQ(word(h, 94), __builtin_bswap32(value.raw()));
      EXPECT_EQ(cell(h, 9), count);
    }
  }
  {  // SHA_FINI adds the words of 4 and 68 rows back and records them byte-reversed
    RowHarness h;
    set_word(h, kRow - 4, 26, 0x01020304);
    set_word(h, kRow - 68, 26, 0x10203040);
    set_word(h, kRow - 4, 60, 0xA0B0C0D0);
    set_word(h, kRow - 68, 60, 0x0A0B0C0D);
    // Column 14 marks SHA_FINI, which writes to the addresses in columns 18 and 19.
    h.set_row(kRow, {{0, 164}, {2, 1}, {14, 1}, {18, 167}, {19, 171}});
    const auto handed = h.run(kRow);
    // 0x01020304 + 0x10203040 = 0x11223344 is written as halves 0x2211 and 0x4433: its bytes from
    // the most significant, packed low byte first. Likewise 0xA0B0C0D0 + 0x0A0B0C0D = 0xAABBCCDD
    // gives 0xBBAA and 0xDDCC.
    EXPECT_EQ(handed, (std::vector<Entry>{entry(167, 17 + 256 * 34, 51 + 256 * 68), entry(171, 170 + 256 * 187, 204 + 256 * 221)}));
    for (size_t c = 5; c <= 10; ++c) EXPECT_EQ(cell(h, c), 0u);
    EXPECT_EQ(word(h, 94), 0u);
  }
  {  // SHA_INIT with a low half above 16 bits
    RowHarness h;
    h.wom[10] = FpExt(Fp(4 * 65536 + 5), Fp(0x1234), Fp(7), Fp(8));
    h.wom[20] = FpExt(Fp(0x1FFFF), Fp(0), Fp(), Fp());
    // Column 13 marks SHA_INIT. The part of element 0 above 16 bits carries into the high half:
    // 0x1234 + 4 = 0x1238 over the low 5 gives 0x12380005, with column 5 zero. 0x1FFFF at 20
    // leaves 0xFFFF in e's low half and 1 in column 7.
    h.set_row(kRow, {{2, 1}, {13, 1}, {18, 10}, {19, 20}});
    const auto handed = h.run(kRow);
    EXPECT_EQ(handed[0], entry(10, 4 * 65536 + 5, 0x1234, 7, 8));
    EXPECT_EQ(word(h, 26), 0x12380005u);
    EXPECT_EQ(cell(h, 5), 0u);
    EXPECT_EQ(word(h, 60) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(cell(h, 7), 1u);
  }
}

TEST(StepExecRowsTest, Poseidon2Rows) {
  const auto& rc = kPoseidon2RoundConstants;
  {  // LOAD with keepState onto 1000..1023
    RowHarness h;
    // The previous row's 24 state lanes sit in columns 90 to 113.
    for (uint32_t k = 0; k < 24; ++k) h.data_at(kRow - 1, 90 + k) = Fp(1000 + k);
    for (uint32_t i = 0; i < 8; ++i) {
      h.wom[10 + i] = FpExt(Fp(1 + 10 * i), Fp(5), Fp(), Fp());
      // Code columns 15 to 22 hold the eight load addresses 10 to 17.
      h.code_at(kRow, 15 + i) = Fp(10 + i);
    }
    h.set_row(kRow, {{3, 1}, {9, 1}, {12, 1}});
    const auto handed = h.run(kRow);
    // Eight load entries come first, then an entry(0, 0); handed[3] is address 13 with (31, 5).
    ASSERT_EQ(handed.size(), 9u);
    EXPECT_EQ(handed[8], entry(0, 0));
    EXPECT_EQ(handed[3], entry(13, 31, 5));
    // Lanes 0 to 7 add element 0 of their loaded value to the previous lane, so lane 3 gives 1003
    // + 31 = 1034. Lanes 8 to 23 keep their previous values.
    for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(cell(h, 90 + k), k < 8 ? 1000 + k + 1 + 10 * k : 1000 + k) << k;
  }
  {  // LOAD with keepUpperState and doMont over an unset previous row
    RowHarness h;
    h.wom[10] = FpExt(Fp(1));
    h.code_at(kRow, 15) = Fp(10);
    h.set_row(kRow, {{3, 1}, {8, 1}, {12, 1}});
    h.run(kRow);
    EXPECT_EQ(cell(h, 90), 943718400u);
    // With these flags and an unset previous row, only lane 0 takes a value, and the other 23
    // lanes are zero.
    for (size_t k = 1; k < 24; ++k) EXPECT_EQ(cell(h, 90 + k), 0u);
  }
  {  // prepFull over zeros gives the round-0 constants; then pair 0 on a zero state gives RC[1]
    RowHarness h;
    h.set_row(kRow, {{3, 1}, {9, 1}, {11, 1}, {12, 1}});
    h.run(kRow);
    // A load of zeros with these flags leaves the round-0 constants in the state.
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(h.data_at(kRow, 90 + k), rc[0][k]);
    RowHarness z;
    for (size_t k = 0; k < 24; ++k) z.data_at(kRow - 1, 90 + k) = Fp();
    z.set_row(kRow, {{4, 1}, {8, 1}});
    // A row with columns 4 and 8 over a zero state hands nothing on and writes rc[1] into columns
    // 29 to 52.
    EXPECT_TRUE(z.run(kRow).empty());
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(z.data_at(kRow, 29 + k), rc[1][k]);
    RowHarness pz;
    for (size_t k = 0; k < 24; ++k) pz.data_at(kRow - 1, 90 + k) = Fp();
    pz.set_row(kRow, {{5, 1}});
    pz.run(kRow);
    EXPECT_EQ(pz.data_at(kRow, 5), Fp());
    EXPECT_EQ(pz.data_at(kRow, 29), rc[4][0].pow(4));
    // The column-5 row over zeros: column 5 is zero, column 29 is rc[4][0] to the fourth power,
    // and column 26 plus rc[25][0] equals the state lane in column 90.
    EXPECT_EQ(pz.data_at(kRow, 26) + rc[25][0], pz.data_at(kRow, 90));
  }
  {  // load, two full, partial, two full rows: the permutation
    RowHarness h;
    Poseidon2State s;
    for (uint32_t i = 0; i < 8; ++i) {
      h.wom[10 + i] = FpExt(Fp(3 + 7 * i));
      h.code_at(kRow, 15 + i) = Fp(10 + i);
      s[i] = Fp(3 + 7 * i);
    }
    for (size_t i = 8; i < 24; ++i) s[i] = Fp();
    h.set_row(kRow, {{3, 1}, {11, 1}, {12, 1}});
    // After the load at kRow come four full rows, with columns 8 to 11 in turn, and a partial row
    // between the second and third. Row kRow + 5 then holds the permuted state.
    const std::vector<std::vector<std::pair<size_t, uint32_t>>> rows = {{{4, 1}, {8, 1}}, {{4, 1}, {9, 1}}, {{5, 1}},
                                                                      {{4, 1}, {10, 1}}, {{4, 1}, {11, 1}}};
    for (size_t r = 0; r < rows.size(); ++r) h.set_row(kRow + 1 + r, rows[r]);
    // The output row uses column 6 and writes from address 200.
    h.set_row(kRow + 6, {{0, 200}, {6, 1}, {8, 1}, {12, 1}});
    for (size_t r = 0; r <= 6; ++r) h.run(kRow + r);
    poseidon2_permute(s);
    for (size_t k = 0; k < 24; ++k) EXPECT_EQ(h.data_at(kRow + 5, 90 + k), s[k]) << k;
    // OUTPUT with doMont: each lane's Montgomery word as an integer.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(h.data_at(kRow + 6, 6 + 5 * i), Fp(s[i].raw()));
  }
  {  // OUTPUT of group 2 at address p - 1
    RowHarness h;
    for (uint32_t k = 0; k < 24; ++k) h.data_at(kRow - 1, 90 + k) = Fp(1000 + k);
    // Column 14 outputs lanes 16 to 23, with addresses running on from p - 1 and wrapping to 0. So
    // lane 16 goes to p - 1, lane 17 to 0 and lane 23 to 6, followed by a ninth entry(0, 0).
    h.set_row(kRow, {{0, Fp::kP - 1}, {6, 1}, {14, 1}});
    const auto handed = h.run(kRow);
    ASSERT_EQ(handed.size(), 9u);
    EXPECT_EQ(handed[0], entry(Fp::kP - 1, 1016));
    EXPECT_EQ(handed[1], entry(0, 1017));
    EXPECT_EQ(handed[7], entry(6, 1023));
    EXPECT_EQ(handed[8], entry(0, 0));
  }
}

TEST(StepExecRowsTest, CheckedBytesEvalStopsWithTodo) {
  RowHarness h;
  // The value at 10 is z, (0, 1, 0, 0), read through the address in column 8 of a column-7 row.
  // The powers of z stay written after the exception, and column 10 stays unset.
  h.wom[10] = FpExt(Fp(), Fp(1), Fp(), Fp());
  h.set_row(kRow, {{7, 1}, {8, 10}});
  try {
    h.run(kRow);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TODO");
  }
  EXPECT_EQ(cell(h, 116), 1u);                // z^2 = x^2
  EXPECT_EQ(cell(h, 118), Fp::kP - 11);       // z^4 = -11
  EXPECT_EQ(cell(h, 124), 121u);              // z^10 = 121 x^2
  EXPECT_EQ(h.data_at(kRow, 10), Fp::invalid());
}

// Both checks end the process with code 101 and name cells x<i>: data column 16 of the row is
// kCodeSize + 16, and column 26 one row back is kCodeSize + kDataColumns + 26. In the second case
// the op-0 slot writes column 16, which already holds 5.
TEST(StepExecRowsDeathTest, CellChecks) {
  // SHA_LOAD with no state rows before it reads an unset cell: aBits bit 0 one row back.
  EXPECT_EXIT(
      {
        RowHarness h;
        h.set_row(kRow, {{2, 1}, {15, 1}, {18, 10}, {19, 20}, {20, 1}});
        h.run(kRow);
      },
      testing::ExitedWithCode(101), "x" + std::to_string(kCodeSize + kDataColumns + 26) + " != Fp::invalid\\(\\)");
  // A cell already holding another value.
  EXPECT_EXIT(
      {
        RowHarness h;
        h.data_at(kRow, 16) = Fp(5);
        h.set_row(kRow, {{0, 1000}, {1, 1}, {9, 7}});
        h.run(kRow);
      },
      testing::ExitedWithCode(101), "reg == Fp::invalid\\(\\) \\|\\| reg == x" + std::to_string(kCodeSize + 16));
}

}  // namespace
}  // namespace ornix::recursion
