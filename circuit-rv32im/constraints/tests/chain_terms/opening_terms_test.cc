// The instruction opening of the ordinary instruction blocks: fetch, decode and the reads of
// the two source registers. Misc0, Misc1 and Misc2 share one layout; Mul0 has the same items
// with every column from 66 on moved two columns further.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

struct Opening {
  const char* block;
  size_t index;  // the block's mixing-power index in the top block
  size_t shift;  // columns from 66 on are read this many columns further
};

// Mul0 is the only block that reads with shift 2.
constexpr Opening kOpenings[] = {{"Misc0", 29, 0}, {"Misc1", 343, 0}, {"Misc2", 389, 0}, {"Mul0", 410, 2}};

Fp regbase(const Cells& c) { return Fp(1073725472) - Fp(32) * mode(c); }

// Builds the expected terms of one block's opening. The same list is checked for each of the four
// blocks, with d applying the block's shift.
std::vector<TermCase> opening_terms(const Opening& o) {
  const size_t s = o.shift;
  // A data column of the opening's layout.
  auto d = [s](const Cells& c, size_t col) { return c.data(col >= 66 ? col + s : col); };
  // rs1 ranges over 0..31, built from the two-bit fields data[76] and data[77] and the bit
  // data[78]; rs2 is built likewise from data[73], data[74] and data[75].
  auto rs1 = [d](const Cells& c) { return Fp(8) * d(c, 76) + Fp(2) * d(c, 77) + d(c, 78); };
  auto rs2 = [d](const Cells& c) { return Fp(8) * d(c, 73) + Fp(2) * d(c, 74) + d(c, 75); };
  // The fetch and the register reads use cycle 2 * data[0], while the rd write uses 2 * data[0] +
  // 1.
  auto two_d0 = [](const Cells& c) { return Fp(2) * c.data(0); };
  const size_t b = o.index;
  // Items 0..22 fetch the word at pc, and items 23..40 check and recompose the decode columns.
  // Items 41 and 55 are the register-read blocks, and items 75..78 copy the read values into the
  // operand columns 128..131.
  std::vector<TermCase> t = {
      {"fetch cycle", {b, 0}, [=](const Cells& c) { return d(c, 66) - two_d0(c); }},
      {"write cycle", {b, 1}, [=](const Cells& c) { return d(c, 68) - two_d0(c) - Fp(1); }},
      {"state 48", {b, 2}, [](const Cells& c) { return cycle_state(c) - Fp(48); }},
      {"pc low bits", {b, 3}, [=](const Cells& c) { return two_bit_check(d(c, 85)); }},
      {"item 4", {b, 4}, [=](const Cells& c) { return d(c, 86) - Fp(1); }},
      {"pc high bound", {b, 5},
       [=](const Cells& c) { return d(c, 87) + pc_hi(c) - Fp(16384) * mode(c) - Fp(49151); }},
      {"pc_hi zero flag", {b, 6}, [=](const Cells& c) { return bit_check(d(c, 88)); }},
      {"pc_hi inverse", {b, 7}, [=](const Cells& c) { return pc_hi(c) * d(c, 89) + d(c, 88) - Fp(1); }},
      {"pc_hi flag", {b, 8}, [=](const Cells& c) { return pc_hi(c) * d(c, 88); }},
      {"flag times inverse", {b, 9}, [=](const Cells& c) { return d(c, 88) * d(c, 89); }},
      {"pc_hi nonzero", {b, 10}, [=](const Cells& c) { return d(c, 88); }},
      {"item 11", {b, 11}, [=](const Cells& c) { return d(c, 90) - Fp(1); }},
      {"pc_lo split", {b, 12}, [=](const Cells& c) { return d(c, 85) + Fp(4) * d(c, 91) - pc_lo(c); }},
      {"pc aligned", {b, 13}, [=](const Cells& c) { return d(c, 85); }},
      {"fetch old count", {b, 14}, [=](const Cells& c) { return d(c, 93) + Fp(1); }},
      {"fetch new count", {b, 15}, [=](const Cells& c) { return d(c, 97) - Fp(1); }},
      {"fetch cycle", {b, 16}, [=](const Cells& c) { return d(c, 98) - two_d0(c); }},
      {"constant 0", {b, 17}, [](const Cells&) { return Fp(); }},
      {"word address", {b, 18}, [=](const Cells& c) { return d(c, 92) - d(c, 91) - Fp(16384) * pc_hi(c); }},
      {"fetched low", {b, 19}, [=](const Cells& c) { return d(c, 95) - d(c, 99); }},
      {"fetched high", {b, 20}, [=](const Cells& c) { return d(c, 96) - d(c, 100); }},
      {"fetch flag", {b, 21}, [=](const Cells& c) { return d(c, 101) - Fp(1); }},
      {"fetch cycle gap", {b, 22}, [=](const Cells& c) { return d(c, 102) + d(c, 94) - d(c, 98) + Fp(1); }},
      {"decode bit 31", {b, 23}, [=](const Cells& c) { return bit_check(d(c, 69)); }},
      {"decode bit 20", {b, 29}, [=](const Cells& c) { return bit_check(d(c, 75)); }},
      {"decode bit 15", {b, 32}, [=](const Cells& c) { return bit_check(d(c, 78)); }},
      {"decode bit 14", {b, 33}, [=](const Cells& c) { return bit_check(d(c, 79)); }},
      {"decode bit 7", {b, 37}, [=](const Cells& c) { return bit_check(d(c, 83)); }},
      {"decode high half", {b, 38},
       [=](const Cells& c) {
         // The fetched high half data[100] must equal the sum of its decode columns: the bits 69
         // and 75 and the two-bit fields 70..74, 76 and 77.
         return d(c, 100) - (Fp(32768) * d(c, 69) + Fp(8192) * d(c, 70) + Fp(2048) * d(c, 71) + Fp(512) * d(c, 72) +
                             Fp(128) * d(c, 73) + Fp(32) * d(c, 74) + Fp(16) * d(c, 75) + Fp(4) * d(c, 76) + d(c, 77));
       }},
      {"decode low half", {b, 39},
       [=](const Cells& c) {
         // The low half data[99] is checked the same way. data[84] takes weight 1 below data[83]'s
         // weight of 128, which is why the opcode terms read data[84].
         return d(c, 99) - (Fp(32768) * d(c, 78) + Fp(16384) * d(c, 79) + Fp(4096) * d(c, 80) + Fp(1024) * d(c, 81) +
                            Fp(256) * d(c, 82) + Fp(128) * d(c, 83) + d(c, 84));
       }},
      {"same register flag", {b, 40}, [=](const Cells& c) { return bit_check(d(c, 125)); }},
      {"rs1 low", {b, 75}, [=](const Cells& c) { return d(c, 110) - d(c, 128); }},
      {"rs1 high", {b, 76}, [=](const Cells& c) { return d(c, 111) - d(c, 129); }},
      {"rs2 low", {b, 77},
       [=](const Cells& c) { return d(c, 125) * d(c, 110) + (Fp(1) - d(c, 125)) * d(c, 119) - d(c, 130); }},
      {"rs2 high", {b, 78},
       [=](const Cells& c) { return d(c, 125) * d(c, 111) + (Fp(1) - d(c, 125)) * d(c, 120) - d(c, 131); }},
  };
  // Two-bit decode fields.
  for (const auto& field : {std::pair<size_t, size_t>{24, 70}, {25, 71}, {26, 72}, {27, 73}, {28, 74}, {30, 76},
                            {31, 77}, {34, 80}, {35, 81}, {36, 82}}) {
    // Each listed decode column is a two-bit field, checked at its own item.
    const size_t col = field.second;
    t.push_back({"decode two-bit field", {b, field.first}, [=](const Cells& c) { return two_bit_check(d(c, col)); }});
  }

  // A register read: the address regbase + rs in data[address], then the memory access of the
  // record at data[b..b+8] with its flag and cycle gap.
  auto register_read = [=](auto rs, size_t address, size_t b, size_t flag, size_t gap) {
    // Ten terms per read: the address, old count -1, new count 1, cycle 2 * data[0], a constant 0,
    // and the address match. Then both halves of the old value must equal the new value, so the
    // read leaves the register unchanged, followed by flag 1 and the cycle gap from the old cycle
    // data[b + 2].
    return std::vector<BaseExpr>{
        [=](const Cells& c) { return rs(c) + regbase(c) - d(c, address); },
        [=](const Cells& c) { return d(c, b) + Fp(1); },
        [=](const Cells& c) { return d(c, b + 5) - Fp(1); },
        [=](const Cells& c) { return d(c, b + 6) - two_d0(c); },
        [](const Cells&) { return Fp(); },
        [=](const Cells& c) { return d(c, b + 1) - d(c, address); },
        [=](const Cells& c) { return d(c, b + 3) - d(c, b + 7); },
        [=](const Cells& c) { return d(c, b + 4) - d(c, b + 8); },
        [=](const Cells& c) { return d(c, flag) - Fp(1); },
        [=](const Cells& c) { return d(c, b + 2) - d(c, b + 6) + d(c, gap) + Fp(1); },
    };
  };
  // rs1's record is data[103..111] with address 126, and rs2's is data[112..120] with address 127.
  // The read values data[110, 111] and data[119, 120] feed items 75..78.
  const std::vector<BaseExpr> first = register_read(rs1, 126, 103, 121, 122);
  const std::vector<BaseExpr> second = register_read(rs2, 127, 112, 123, 124);
  // One access when both operands name one register (R1: rs1 = rs2, the second access's
  // counts and flag zero), two otherwise (R2).
  std::vector<BaseExpr> r1 = {[=](const Cells& c) { return rs1(c) - rs2(c); }};
  // After the rs1 = rs2 term and the first read, the second record's old count data[112], new
  // count data[117] and flag data[123] must be zero, giving 14 terms. R2 holds both reads, 20
  // terms.
  r1.insert(r1.end(), first.begin(), first.end());
  for (size_t col : {112, 117, 123}) r1.push_back([=](const Cells& c) { return d(c, col); });
  std::vector<BaseExpr> r2 = first;
  r2.insert(r2.end(), second.begin(), second.end());
  for (size_t j = 0; j < r1.size(); ++j) t.push_back({"one-register read", {b, 41, j}, r1[j]});
  for (size_t j = 0; j < r2.size(); ++j) t.push_back({"two-register read", {b, 55, j}, r2[j]});
  return t;
}

TEST(ChainTermsOpening, Items) {
  for (const Opening& o : kOpenings) {
    // SCOPED_TRACE names the block in any failure.
    SCOPED_TRACE(o.block);
    expect_terms(opening_terms(o));
  }
}

TEST(ChainTermsOpening, RegisterReadSelectors) {
  for (const Opening& o : kOpenings) {
    SCOPED_TRACE(o.block);
    // The same-register flag is data[125], which moves to 127 in Mul0.
    const size_t col = 125 + o.shift;
    expect_blocks({
        {"one-register read", {o.index, 41}, [col](const Cells& c) { return c.data(col); }},
        {"two-register read", {o.index, 55}, [col](const Cells& c) { return Fp(1) - c.data(col); }},
    });
  }
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
