// The top block's own items: the first-cycle rule, the cycle counter, the two one-hot
// decodings and the selectors of the thirteen major blocks.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Paths are mixing-power indices: {1, 0} and {1, 1} go one level into the first-cycle block at
// index 1, {3, 0} into the later-cycle block at index 3, and the others name top-level terms.
TEST(ChainTermsTop, FirstCycleAndOneHots) {
  std::vector<TermCase> terms = {
      {"first-cycle flag is a bit", {0}, [](const Cells& c) { return bit_check(c.data(18)); }},
      {"first cycle: state one back is 7", {1, 0}, [](const Cells& c) { return c.data(16, 1) - Fp(7); }},
      {"first cycle: cycle number 0", {1, 1}, [](const Cells& c) { return -c.data(0); }},
      {"cycle counter", {3, 0}, [](const Cells& c) { return c.data(0, 1) + Fp(1) - c.data(0); }},
      {"minor one-hot sum", {12},
       [](const Cells& c) {
         Fp s;
         // Columns 21..28 hold the eight minor bits; with each checked as a bit, a sum of one
         // leaves exactly one set.
         for (size_t k = 21; k <= 28; ++k) s += c.data(k);
         return s - Fp(1);
       }},
      {"minor one-hot index", {13},
       [](const Cells& c) {
         Fp s;
         // Weights start at 1 because column 21 stands for minor 0. With only column 24 set the
         // sum is 3, which column 20 must equal.
         for (uint32_t i = 1; i < 8; ++i) s += Fp(i) * c.data(21 + i);
         return s - c.data(20);
       }},
      {"major one-hot sum", {27},
       [](const Cells& c) {
         Fp s;
         for (size_t k = 1; k <= 13; ++k) s += c.data(k);
         return s - Fp(1);
       }},
      {"major one-hot index", {28},
       [](const Cells& c) {
         Fp s;
         // Same scheme for the thirteen major bits in columns 1..13 against column 19: only column
         // 5 set gives 4.
         for (uint32_t i = 1; i < 13; ++i) s += Fp(i) * c.data(1 + i);
         return s - c.data(19);
       }},
  };
  // The bit checks fill indices 4..11 (minor) and 14..26 (major), between the items listed above.
  for (size_t i = 0; i < 8; ++i)
    terms.push_back({"minor bits", {4 + i}, [i](const Cells& c) { return bit_check(c.data(21 + i)); }});
  for (size_t i = 0; i < 13; ++i)
    terms.push_back({"major bits", {14 + i}, [i](const Cells& c) { return bit_check(c.data(1 + i)); }});
  expect_terms(terms);
}

TEST(ChainTermsTop, BlockSelectors) {
  std::vector<BlockCase> blocks = {
      {"first-cycle group", {1}, [](const Cells& c) { return c.data(18); }},
      {"later-cycle group", {3}, [](const Cells& c) { return Fp(1) - c.data(18); }},
  };
  // The major blocks in arm order, each under its one-hot column.
  const size_t major_index[13] = {29, 343, 389, 410, 414, 417, 418, 419, 420, 421, 422, 423, 424};
  // Major block m is gated by column m + 1, the same bit counted in the major sum and index.
  for (size_t m = 0; m < 13; ++m)
    blocks.push_back({"major block", {major_index[m]}, [m](const Cells& c) { return c.data(m + 1); }});
  expect_blocks(blocks);
}

// The value each major arm gives for output register 14 + j, per minor for Control0.
Fp d(const Cells& c, size_t col) { return c.data(col); }

// Each of minor columns 21..26 gates one next-state value. The form 13 + 35a - b + ab gives 48
// when a is 1, 12 when only b is 1 and 13 when both are 0.
Fp ecall_next_state(const Cells& c) {
  return d(c, 21) * (Fp(9) * d(c, 104) + Fp(10) * d(c, 105) + Fp(11) * d(c, 106) + Fp(16) * d(c, 107) +
                     Fp(32) * d(c, 108) + Fp(40) * d(c, 109)) +
         d(c, 22) * Fp(4) + d(c, 23) * (Fp(13) + Fp(35) * d(c, 119) - d(c, 121) + d(c, 119) * d(c, 121)) +
         d(c, 24) * Fp(48) + d(c, 25) * (Fp(13) + Fp(35) * d(c, 116) - d(c, 115) + d(c, 115) * d(c, 116)) +
         d(c, 26) * (Fp(13) + Fp(35) * d(c, 126) - d(c, 124) + d(c, 124) * d(c, 126));
}

// arm_output reads slots 91, 94, 312 and 1006 through c.t when from_slots is set, so the slot
// variant of each output term needs these expressions to match the direct shorthands.
const SlotRegistrar kSlots("Top", {
    {91, [](const Cells& c) { return pc_lo(c); }},
    {94, [](const Cells& c) { return pc_hi(c); }},
    {312, [](const Cells& c) { return mode(c); }},
    {425, [](const Cells& c) { return Fp(48) * d(c, 24); }},
    {1005, [](const Cells& c) { return Fp(7) * d(c, 28); }},
    {1006, ecall_next_state},
});

Fp control0_output(const Cells& c, int reg) {
  const Fp s181 = d(c, 181), n181 = Fp(1) - s181;
  // Row reg, column k is output 14 + reg under minor k. Column 181 switches between a column value
  // and the cycle input: minor 1 with column 181 at 0 gives pc_lo, pc_hi, 48 and mode; with it at
  // 1, columns 36, 37, then 1 and column 45.
  const Fp minor[4][8] = {
      {Fp(), s181 * d(c, 36) + n181 * pc_lo(c), d(c, 45), d(c, 122), Fp(), Fp(), n181 * (d(c, 183) + Fp(16)), Fp()},
      {Fp(), s181 * d(c, 37) + n181 * pc_hi(c), d(c, 46), d(c, 124), Fp(), Fp(), Fp(), Fp()},
      {Fp(16) * d(c, 0), Fp(48) - Fp(47) * s181, Fp(48), Fp(48), Fp(4) + Fp(12) * d(c, 182), Fp(6),
       Fp(6) + s181 * d(c, 184), Fp(7)},
      {Fp(), s181 * d(c, 45) + n181 * mode(c), Fp(1), Fp(), Fp(3) * d(c, 182) + (Fp(1) - d(c, 182)) * mode(c), Fp(),
       s181 + d(c, 184) - Fp(2) * s181 * d(c, 184), Fp(1)},
  };
  Fp v;
  for (size_t k = 0; k < 8; ++k) v += d(c, 21 + k) * minor[reg][k];
  return v;
}

Fp arm_output(const Cells& c, int reg, bool from_slots) {
  const Fp lo = from_slots ? c.t(91) : pc_lo(c), hi = from_slots ? c.t(94) : pc_hi(c);
  const Fp md = from_slots ? c.t(312) : mode(c);
  const Fp e16 = from_slots ? c.t(1006) : ecall_next_state(c);
  // Misc0, Misc1, Misc2, Mul0, Div0, Mem0, Mem1, Control0, ECall0, Poseidon0, Poseidon1, Sha0, BigInt0.
  const Fp values[4][13] = {
      {d(c, 46), d(c, 46), d(c, 46), d(c, 168), d(c, 201), d(c, 128), d(c, 141), control0_output(c, 0), d(c, 138),
       lo, lo, lo, lo},
      {d(c, 49), d(c, 49), d(c, 49), d(c, 171), d(c, 204), d(c, 131), d(c, 144), control0_output(c, 1), d(c, 141),
       hi, hi, hi, hi},
      {Fp(48), Fp(48), Fp(48), Fp(48), Fp(48), Fp(48), Fp(48), control0_output(c, 2), e16, d(c, 35), d(c, 35),
       d(c, 35), d(c, 50)},
      {md, md, md, md, md, md, md, control0_output(c, 3), Fp(1), d(c, 39), d(c, 39), md, md},
  };
  Fp v;
  // Major bits 1..13 pick one arm's value; with only column 1 (Misc0) set, register 2's term is 48
  // minus column 16.
  for (size_t m = 0; m < 13; ++m) v += d(c, 1 + m) * values[reg][m];
  return v - d(c, 14 + reg);
}

TEST(ChainTermsTop, OutputRegisters) {
  std::vector<TermCase> t;
  for (int reg = 0; reg < 4; ++reg) {
    // Paths 425..428 are the four output registers, each checked directly and through slots.
    t.push_back({"output register", {425 + size_t(reg)}, [reg](const Cells& c) { return arm_output(c, reg, false); }});
    t.push_back({"output register from slots", {425 + size_t(reg)},
                 [reg](const Cells& c) { return arm_output(c, reg, true); }});
  }
  expect_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
