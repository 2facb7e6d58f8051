// The minor arms of the Misc0, Misc1 and Misc2 blocks and the end of the Misc2 block (the
// destination value, the next instruction address and the write of rd).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Indices of the three Misc blocks among the top block's items. The opening test lists the same
// three with shift 0, so the decode columns used below follow that shared layout.
constexpr size_t kMisc0 = 29, kMisc1 = 343, kMisc2 = 389;

// funct3 is built from the bit data[79] and the two-bit field data[80], so it ranges over 0..7.
// For example, data[79] = 1 and data[80] = 2 give 6, the value the OR minor compares with.
Fp funct3(const Cells& c) { return Fp(4) * c.data(79) + c.data(80); }
// funct7 is built from the bit data[69] and the two-bit fields data[70..72], so it ranges over
// 0..127. SUB differs from ADD only in requiring this to be 32, which means data[70] = 2 and the
// rest zero.
Fp funct7(const Cells& c) { return Fp(64) * c.data(69) + Fp(16) * c.data(70) + Fp(4) * c.data(71) + c.data(72); }
// rd is built from the two-bit fields data[81] and data[82] and the bit data[83], so it is at most
// 8*3 + 2*3 + 1 = 31.
Fp rd(const Cells& c) { return Fp(8) * c.data(81) + Fp(2) * c.data(82) + c.data(83); }
// Base of the register addresses, lowered by 32 for each unit of mode(c). A register's address is
// this base plus the register number.
Fp regbase(const Cells& c) { return Fp(1073725472) - Fp(32) * mode(c); }
// Low 16-bit half of the branch offset, built from the decode columns. Its high half is 65535 *
// data[69], which slot 116 and the next-pc high term add to pc_hi.
Fp imm_b(const Cells& c) {
  return Fp(61440) * c.data(69) + Fp(512) * c.data(70) + Fp(128) * c.data(71) + Fp(32) * c.data(72) +
         Fp(8) * c.data(81) + Fp(2) * c.data(82) + Fp(2048) * c.data(83);
}
// Low half of the jump offset. data[69] is absent here because the jump's high half, 65520 *
// data[69] + 4 * data[76] + data[77], is kept in slot 117 instead.
Fp imm_j(const Cells& c) {
  return Fp(512) * c.data(70) + Fp(128) * c.data(71) + Fp(32) * c.data(72) + Fp(8) * c.data(73) +
         Fp(2) * c.data(74) + Fp(2048) * c.data(75) + Fp(32768) * c.data(78) + Fp(16384) * c.data(79) +
         Fp(4096) * c.data(80);
}
// Low half of the I-type immediate. Slot 112 adds it to rs1's low half data[128], and its high
// half 65535 * data[69] is added to rs1's high half data[129] in slot 118.
Fp imm_i(const Cells& c) {
  return Fp(63488) * c.data(69) + Fp(512) * c.data(70) + Fp(128) * c.data(71) + Fp(32) * c.data(72) +
         Fp(8) * c.data(73) + Fp(2) * c.data(74) + c.data(75);
}
// Low half of the upper immediate used by LUI and AUIPC. The high half is the fetched high half
// data[100] itself, as the rd value high term reads it.
Fp imm_u(const Cells& c) { return Fp(32768) * c.data(78) + Fp(16384) * c.data(79) + Fp(4096) * c.data(80); }

// Values that the Misc2 end reads from scratch slots, as the earlier parts store them.
const SlotRegistrar kSlots("Misc", {
    {91, [](const Cells& c) { return pc_lo(c); }},
    {92, [](const Cells& c) { return pc_lo(c) + Fp(4); }},
    {94, [](const Cells& c) { return pc_hi(c); }},
    {79, regbase},
    {77, rd},
    {106, [](const Cells& c) { return (c.data(24) + c.data(25)) * pc_hi(c) + c.data(26) * c.data(100); }},
    {107, [](const Cells& c) { return c.data(27) * (pc_hi(c) + c.data(100)); }},
    {109, [](const Cells& c) { return pc_lo(c) + imm_b(c); }},
    {111, imm_j},
    {112, [](const Cells& c) { return c.data(128) + imm_i(c); }},
    {115, [](const Cells& c) { return pc_lo(c) * c.data(28); }},
    {116, [](const Cells& c) { return pc_hi(c) + Fp(65535) * c.data(69); }},
    {117, [](const Cells& c) { return Fp(65520) * c.data(69) + Fp(4) * c.data(76) + c.data(77); }},
    {118, [](const Cells& c) { return c.data(129) + Fp(65535) * c.data(69); }},
    {124, [](const Cells& c) {
       // Selectors data[24..27] are Misc2's JAL, JALR, LUI and AUIPC arms (its fourth to seventh
       // minors). So this is pc_lo + 4 for the jumps, imm_u for LUI and pc_lo + imm_u for AUIPC,
       // taken before the carry out of the low half.
       return (c.data(24) + c.data(25) + c.data(27)) * pc_lo(c) + Fp(4) * (c.data(24) + c.data(25)) +
              (c.data(26) + c.data(27)) * imm_u(c);
     }},
    {125, [](const Cells& c) { return c.data(40) + Fp(65536) * c.data(41); }},
    {128, [](const Cells& c) { return c.data(43) + Fp(65536) * c.data(44); }},
    {131, [](const Cells& c) { return c.data(46) + Fp(65536) * c.data(47); }},
    {134, [](const Cells& c) { return c.data(49) + Fp(65536) * c.data(50); }},
    {136, [](const Cells& c) { return c.data(52) * rd(c) + c.data(51) - Fp(1); }},
    {140, [](const Cells& c) { return c.data(24) + c.data(25) + c.data(26) + c.data(27); }},
    {146, [](const Cells& c) { return c.data(56) - c.data(60) + c.data(64) + Fp(1); }},
});

// Minor k of each Misc block is switched on by data[21 + k], so the three arrays line up by
// position. For example, k = 3 makes data[24] the selector of Misc0 171, Misc1 274 and Misc2 120.
TEST(ChainTermsMisc, MinorSelectors) {
  std::vector<BlockCase> blocks;
  const size_t misc0[8] = {79, 87, 95, 171, 238, 277, 283, 286};
  const size_t misc1[8] = {79, 154, 220, 274, 277, 281, 285, 292};
  const size_t misc2[8] = {79, 98, 109, 120, 126, 133, 139, 145};
  for (size_t k = 0; k < 8; ++k) {
    auto sel = [k](const Cells& c) { return c.data(21 + k); };
    blocks.push_back({"Misc0 minor", {kMisc0, misc0[k]}, sel});
    blocks.push_back({"Misc1 minor", {kMisc1, misc1[k]}, sel});
    blocks.push_back({"Misc2 minor", {kMisc2, misc2[k]}, sel});
  }
  expect_blocks(blocks);
}

// Covers the ADD, SUB and three bitwise arms of Misc0. Each arm ends with five lookup counts that
// must be zero.
TEST(ChainTermsMisc, Misc0RegisterMinors) {
  // Appends five terms, starting at term `first`, that require data[29], data[31], data[33],
  // data[35] and data[37] to be zero.
  auto odd_counts = [](std::vector<TermCase>& t, size_t minor, size_t first) {
    for (size_t i = 0; i < 5; ++i)
      t.push_back({"unused lookup count", {kMisc0, minor, first + i}, [i](const Cells& c) { return c.data(29 + 2 * i); }});
  };
  // ADD and SUB share opcode 51 in data[84] and funct3 0; they differ only in funct7.
  std::vector<TermCase> t = {
      {"ADD opcode", {kMisc0, 79, 0}, [](const Cells& c) { return c.data(84) - Fp(51); }},
      {"ADD funct3", {kMisc0, 79, 1}, funct3},
      {"ADD funct7", {kMisc0, 79, 2}, funct7},
      {"SUB opcode", {kMisc0, 87, 0}, [](const Cells& c) { return c.data(84) - Fp(51); }},
      {"SUB funct3", {kMisc0, 87, 1}, funct3},
      {"SUB funct7", {kMisc0, 87, 2}, [](const Cells& c) { return funct7(c) - Fp(32); }},
  };
  // ADD and SUB have only their three decode terms before the counts, so the counts occupy terms
  // 3..7.
  odd_counts(t, 79, 3);
  odd_counts(t, 87, 3);
  // XOR, OR and AND split both source values into bits.
  const std::pair<size_t, uint32_t> bitwise[] = {{95, 4}, {171, 6}, {238, 7}};
  for (const auto& op : bitwise) {
    const size_t minor = op.first;
    const uint32_t f3 = op.second;
    t.push_back({"bitwise opcode", {kMisc0, minor, 0}, [](const Cells& c) { return c.data(84) - Fp(51); }});
    t.push_back({"bitwise funct3", {kMisc0, minor, 1}, [f3](const Cells& c) { return funct3(c) - Fp(f3); }});
    t.push_back({"bitwise funct7", {kMisc0, minor, 2}, funct7});
    // Each half takes 17 terms: 16 bit checks, then its recomposition. Bit i of half h is
    // therefore term 3 + 17h + i; for h = 2 and i = 5 that is term 42, on column 169.
    for (size_t i = 0; i < 16; ++i) {
      // Bits of rs1 low (132..147), rs2 low (148..163), rs1 high (164..179), rs2 high (180..195).
      for (size_t h = 0; h < 4; ++h) {
        const size_t term = 3 + 17 * h + i, col = 132 + 16 * h + i;
        t.push_back({"operand bit", {kMisc0, minor, term}, [col](const Cells& c) { return bit_check(c.data(col)); }});
      }
    }
    // Each pair gives an operand value column and its first bit column, in the same order as the
    // bit groups. The recomposition of half h lands at term 19 + 17h.
    const std::pair<size_t, size_t> halves[] = {{128, 132}, {130, 148}, {129, 164}, {131, 180}};
    for (size_t h = 0; h < 4; ++h) {
      const size_t value = halves[h].first, bits = halves[h].second;
      t.push_back({"operand half from bits", {kMisc0, minor, 19 + 17 * h},
                   [value, bits](const Cells& c) { return c.data(value) - half(c, bits); }});
    }
    // The three decode terms plus 4 * 17 operand terms end at term 70, so the five unused counts
    // start at term 71.
    odd_counts(t, minor, 71);
  }
  expect_terms(t);
}

// Only term 0 of each of these arms is pinned here: data[84] minus the arm's opcode. The last two
// items are constant zeros at the Misc0 and Misc1 indices whose mixing exponents their labels
// give.
TEST(ChainTermsMisc, FirstTermsOfMinors) {
  auto opcode = [](uint32_t op) { return [op](const Cells& c) { return c.data(84) - Fp(op); }; };
  std::vector<TermCase> t = {
      {"ADDI opcode", {kMisc0, 286, 0}, opcode(19)}, {"XORI opcode", {kMisc1, 79, 0}, opcode(19)},
      {"ORI opcode", {kMisc1, 154, 0}, opcode(19)},  {"ANDI opcode", {kMisc1, 220, 0}, opcode(19)},
      {"SLTI opcode", {kMisc1, 274, 0}, opcode(19)}, {"SLTIU opcode", {kMisc1, 277, 0}, opcode(19)},
      {"BEQ opcode", {kMisc1, 281, 0}, opcode(99)},  {"BLT opcode", {kMisc1, 292, 0}, opcode(99)},
      {"BLTU opcode", {kMisc2, 98, 0}, opcode(99)},  {"JAL opcode", {kMisc2, 120, 0}, opcode(111)},
      {"JALR opcode", {kMisc2, 126, 0}, opcode(103)}, {"LUI opcode", {kMisc2, 133, 0}, opcode(55)},
      {"AUIPC opcode", {kMisc2, 139, 0}, opcode(23)}, {"ECALL opcode", {kMisc2, 145, 0}, opcode(115)},
      {"Misc0 constant 0 at 382", {kMisc0, 308}, [](const Cells&) { return Fp(); }},
      {"Misc1 constant 0 at 405", {kMisc1, 331}, [](const Cells&) { return Fp(); }},
  };
  expect_terms(t);
}

TEST(ChainTermsMisc, Misc2End) {
  const size_t b = kMisc2;
  // one(col) requires data[col] = 1, and bitc(col) requires data[col] to be 0 or 1.
  auto one = [](size_t col) { return [col](const Cells& c) { return c.data(col) - Fp(1); }; };
  auto bitc = [](size_t col) { return [col](const Cells& c) { return bit_check(c.data(col)); }; };
  // Items 153..178 close Misc2. Each 16-bit half of the rd value and of the next pc has a flag
  // item, a carry-bit item and a sum item. These are followed by rd's zero test, the rd address
  // and the write record with cycle 2 * data[0] + 1. Items listed twice, once from data columns
  // and once from kSlots, must match the same term in both forms.
  std::vector<TermCase> t = {
      {"rd value low flag", {b, 153}, one(39)},
      {"rd value low carry bit", {b, 154}, bitc(41)},
      {"rd value low", {b, 155},
       [](const Cells& c) {
         // The result half goes in data[40] with carry bit data[41]. For JAL with pc_lo = 65534
         // the sum is 65538, so data[40] = 2 and data[41] = 1.
         return (c.data(24) + c.data(25) + c.data(27)) * pc_lo(c) + Fp(4) * (c.data(24) + c.data(25)) +
                (c.data(26) + c.data(27)) * imm_u(c) - c.data(40) - Fp(65536) * c.data(41);
       }},
      {"rd value low from slots", {b, 155}, [](const Cells& c) { return c.t(124) - c.t(125); }},
      {"rd value high flag", {b, 156}, one(42)},
      {"rd value high carry bit", {b, 157}, bitc(44)},
      {"rd value high", {b, 158},
       [](const Cells& c) {
         // Sums pc_hi for the jumps and AUIPC, data[100] for LUI and AUIPC, and the low carry
         // data[41], then splits the total into data[43] and the carry data[44].
         return (c.data(24) + c.data(25) + c.data(27)) * pc_hi(c) + (c.data(26) + c.data(27)) * c.data(100) +
                c.data(41) - c.data(43) - Fp(65536) * c.data(44);
       }},
      {"rd value high from slots", {b, 158},
       [](const Cells& c) { return c.t(106) + c.t(107) + c.data(41) - c.t(128); }},
      {"next pc low flag", {b, 159}, one(45)},
      {"next pc low carry bit", {b, 160}, bitc(47)},
      {"next pc low", {b, 161},
       [](const Cells& c) {
         // ib is the branch offset's low half, and pl is reused by every arm.
         const Fp pl = pc_lo(c), ib = imm_b(c);
         // Per selected minor: the arms of data[21] and data[22] go to pl + 4 when their flag
         // (data[138] or data[133]) is 1, and to pl + ib when it is 0; data[23] does the reverse
         // on data[133]. JAL adds imm_j, JALR takes rs1 low plus imm_i, LUI and AUIPC step by 4,
         // and data[28] keeps pl. The sum is split into data[46] and the carry data[47].
         return c.data(21) * (pl + (Fp(1) - c.data(138)) * ib + Fp(4) * c.data(138)) +
                c.data(22) * (pl + (Fp(1) - c.data(133)) * ib + Fp(4) * c.data(133)) +
                c.data(23) * (pl + c.data(133) * ib + Fp(4) * (Fp(1) - c.data(133))) +
                c.data(24) * (pl + imm_j(c)) + c.data(25) * (c.data(128) + imm_i(c)) +
                (c.data(26) + c.data(27)) * (pl + Fp(4)) + c.data(28) * pl - c.data(46) - Fp(65536) * c.data(47);
       }},
      {"next pc high flag", {b, 162}, one(48)},
      {"next pc high carry bit", {b, 163}, bitc(50)},
      {"next pc high", {b, 164},
       [](const Cells& c) {
         // Matches the low term arm by arm. It adds pc_hi for every minor but JALR, and the
         // offset's high half 65535 * data[69] only where a branch goes to the offset. JAL adds
         // the jump's high half, JALR adds rs1 high plus 65535 * data[69], and every arm adds the
         // low carry data[47]. The result is data[49] with carry data[50].
         return pc_hi(c) * (c.data(21) + c.data(22) + c.data(23) + c.data(24) + c.data(26) + c.data(27) + c.data(28)) +
                Fp(65535) * c.data(69) *
                    (c.data(21) * (Fp(1) - c.data(138)) + c.data(22) * (Fp(1) - c.data(133)) + c.data(23) * c.data(133)) +
                c.data(24) * (Fp(65520) * c.data(69) + Fp(4) * c.data(76) + c.data(77)) +
                c.data(25) * (c.data(129) + Fp(65535) * c.data(69)) + c.data(47) - c.data(49) - Fp(65536) * c.data(50);
       }},
      {"rd zero flag", {b, 165}, bitc(51)},
      {"rd inverse", {b, 166}, [](const Cells& c) { return c.data(52) * rd(c) + c.data(51) - Fp(1); }},
      {"rd inverse from slot", {b, 166}, [](const Cells& c) { return c.t(136); }},
      {"rd flag", {b, 167}, [](const Cells& c) { return c.data(51) * rd(c); }},
      {"flag times inverse", {b, 168}, [](const Cells& c) { return c.data(51) * c.data(52); }},
      {"rd address", {b, 169},
       [](const Cells& c) {
         // Items 165..168 make data[51] = 1 exactly when rd = 0, and otherwise make data[52] the
         // inverse of rd. With a writing selector set and rd = 5, the address is (5 - 64) +
         // regbase + 64 = regbase + 5. With rd = 0, or with none of data[24..27] set, it is
         // regbase + 64.
         return (c.data(24) + c.data(25) + c.data(26) + c.data(27)) * (Fp(1) - c.data(51)) * (rd(c) - Fp(64)) +
                regbase(c) + Fp(64) - c.data(53);
       }},
      {"rd address from slots", {b, 169},
       [](const Cells& c) {
         // Slot 140 holds the selector sum, slot 77 holds rd and slot 79 holds regbase.
         return c.t(140) * (Fp(1) - c.data(51)) * (c.t(77) - Fp(64)) + c.t(79) + Fp(64) - c.data(53);
       }},
      {"write old count", {b, 170}, [](const Cells& c) { return c.data(55) + Fp(1); }},
      {"write new count", {b, 171}, one(59)},
      {"write cycle", {b, 172}, [](const Cells& c) { return c.data(60) - Fp(2) * c.data(0) - Fp(1); }},
      {"constant 0", {b, 173}, [](const Cells&) { return Fp(); }},
      {"write address", {b, 174}, [](const Cells& c) { return c.data(54) - c.data(53); }},
      {"write flag", {b, 175}, one(63)},
      {"write cycle gap", {b, 176}, [](const Cells& c) { return c.data(56) - c.data(60) + c.data(64) + Fp(1); }},
      {"write cycle gap from slot", {b, 176}, [](const Cells& c) { return c.t(146); }},
      {"written low", {b, 177}, [](const Cells& c) { return c.data(61) - c.data(40); }},
      {"written high", {b, 178}, [](const Cells& c) { return c.data(62) - c.data(43); }},
  };
  // The slots of the next-pc terms, as the sums they stand for.
  t.push_back({"next pc low from slots", {b, 161}, [](const Cells& c) {
                 // Slot 109 minus slot 91 is imm_b and slot 92 is pc_lo + 4. Slot 115 is the
                 // data[28] arm, and slot 131 is the recombined result data[46] + 65536 *
                 // data[47].
                 return c.data(21) * (c.t(91) + (Fp(1) - c.data(138)) * (c.t(109) - c.t(91)) + Fp(4) * c.data(138)) +
                        c.data(22) * (c.t(91) + (Fp(1) - c.data(133)) * (c.t(109) - c.t(91)) + Fp(4) * c.data(133)) +
                        c.data(23) * (c.t(91) + c.data(133) * (c.t(109) - c.t(91)) + Fp(4) * (Fp(1) - c.data(133))) +
                        c.data(24) * (c.t(91) + c.t(111)) + c.data(25) * c.t(112) +
                        (c.data(26) + c.data(27)) * c.t(92) + c.t(115) - c.t(131);
               }});
  t.push_back({"next pc high from slots", {b, 164}, [](const Cells& c) {
                 // Here JAL's pc_hi is folded into its own arm together with slot 117. Slot 116
                 // minus slot 94 is the offset's high half, 65535 * data[69].
                 return c.t(94) * (c.data(21) + c.data(22) + c.data(23) + c.data(26) + c.data(27) + c.data(28)) +
                        (c.t(116) - c.t(94)) *
                            (c.data(21) * (Fp(1) - c.data(138)) + c.data(22) * (Fp(1) - c.data(133)) +
                             c.data(23) * c.data(133)) +
                        c.data(24) * (c.t(94) + c.t(117)) + c.data(25) * c.t(118) + c.data(47) - c.t(134);
               }});
  expect_terms(t);
}

// The bitwise minors' terms from the slots chain part 1 stores for part 2 (their values are in
// scratch_slots_terms_test.cc).
TEST(ChainTermsMisc, Misc0BitwiseMinorsFromSlots) {
  // Slot of the bit check of operand column 132 + i, and of the four halves from their bits.
  auto bit_slot = [](size_t col) -> size_t {
    // Bits and halves fill slots 0..63 one group after another, with each group's half slot
    // directly after its bits. The exception is rs1 low's first four bits (columns 132..135),
    // which go to slots 66..69, so that group's remaining twelve bits take slots 0..11. For
    // example, column 150 maps to slot 15.
    if (col <= 135) return 66 + col - 132;
    if (col <= 147) return col - 136;
    if (col <= 163) return col - 135;
    if (col <= 179) return col - 134;
    return col - 133;
  };
  std::vector<TermCase> t;
  for (size_t minor : {95, 171, 238}) {
    for (size_t h = 0; h < 4; ++h) {
      for (size_t i = 0; i < 16; ++i) {
        const size_t k = bit_slot(132 + 16 * h + i);
        t.push_back({"operand bit from slot", {kMisc0, minor, 3 + 17 * h + i}, [k](const Cells& c) { return c.t(k); }});
      }
      // 12 + 17h is the gap that bit_slot leaves after each group: 12, 29, 46 and 63.
      const size_t half_slot = 12 + 17 * h;
      t.push_back({"operand half from slot", {kMisc0, minor, 19 + 17 * h},
                   [half_slot](const Cells& c) { return c.t(half_slot); }});
    }
    // Each bitwise minor reads its funct3 term from its own slot, while all three share slot 65
    // for funct7.
    t.push_back({"funct3 from slot", {kMisc0, minor, 1}, [minor](const Cells& c) {
                   return minor == 95 ? c.t(85) : minor == 171 ? c.t(88) : c.t(89);
                 }});
    t.push_back({"funct7 from slot", {kMisc0, minor, 2}, [](const Cells& c) { return c.t(65); }});
  }
  expect_terms(t);
}

// expect_same requires each pair of paths to reach one shared term.
TEST(ChainTermsMisc, SltAndSltuShareTheirFirstTerms) {
  // SLT and SLTU in Misc0 begin from one shared one-term chain, and their terms at position 2
  // are one product.
  expect_same({
      {"SLT and SLTU opening", {kMisc0, 277, 0}, {kMisc0, 283, 0}},
      {"SLT and SLTU term 2", {kMisc0, 277, 2}, {kMisc0, 283, 2}},
  });
}

// The mixing power of exponent 382 weighs only constant-0 terms in every chain of the row (the
// Misc0 block's item 382), so its value never changes the row's result.
const std::array<Fp, 4> kZeroLanes{};

// Walks a chain and every block nested in it. Any item starting at `exponent` must be a plain term
// with all four lanes zero.
void expect_only_zero_terms_at(const ChainList& chain, size_t exponent) {
  for (const ChainItem& item : chain) {
    if (item.start == exponent) {
      EXPECT_TRUE(!item.block && item.value == kZeroLanes) << "a nonzero item at exponent " << exponent;
    }
    if (item.block) expect_only_zero_terms_at(*item.inner, exponent);
  }
}

// The tree is built from a fixed seed, and only its exponent table is relied on. exponents[308] =
// 382 ties this test to the Misc0 constant-zero item at 308.
TEST(ChainTermsMisc, Exponent382WeighsOnlyZeros) {
  const TermTree tree(0x5eed0382ull);
  const auto& exponents = tree.exponent_table();
  ASSERT_EQ(exponents[308], 382u);
  std::string why;
  for (size_t i = 0; i < exponents.size(); ++i) {
    // Indices that find cannot reach come back as null and are skipped.
    const ChainItem* item = tree.find({i}, &why);
    if (item == nullptr) continue;
    if (item->block) expect_only_zero_terms_at(*item->inner, 382);
    if (item->start == 382) ADD_FAILURE() << "an outermost item at exponent 382";
  }
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
