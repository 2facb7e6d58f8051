// The BigInt0 block's step arm (its three cases) and the invalid body shared by minors 2 to 7.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Path indices: kBigInt0 is the block at the top level and kStep its step arm. The three case
// constants are sub-blocks under the step arm.
constexpr size_t kBigInt0 = 424, kStep = 80;
constexpr size_t kCase0 = 42, kCase1 = 119, kCase2 = 186;
// The invalid body's placements, minors 2 to 7.
constexpr size_t kInvalid[6] = {278, 317, 348, 352, 354, 357};

// Data cell col, taken back rows before the current one.
Fp d(const Cells& c, size_t col, size_t back = 0) { return c.data(col, back); }
// An identically zero term, for positions that carry no constraint.
BaseExpr zero() {
  return [](const Cells&) { return Fp(); };
}
BaseExpr bit_of(size_t col) {
  return [col](const Cells& c) { return bit_check(d(c, col)); };
}
BaseExpr cell(size_t col) {
  return [col](const Cells& c) { return d(c, col); };
}
// Cell minus a constant; every call in this file passes k = 1.
BaseExpr less(size_t col, uint32_t k) {
  return [col, k](const Cells& c) { return d(c, col) - Fp(k); };
}

// The step arm is gated by data[22] and its cases by data[177..179]. Invalid minor i is gated by
// data[23 + i], so kInvalid's order fixes which column gates which placement.
TEST(ChainTermsBigInt0, Selectors) {
  std::vector<BlockCase> blocks = {
      {"BigIntStep", {kBigInt0, kStep}, [](const Cells& c) { return d(c, 22); }},
      {"case 0", {kBigInt0, kStep, kCase0}, [](const Cells& c) { return d(c, 177); }},
      {"case 1", {kBigInt0, kStep, kCase1}, [](const Cells& c) { return d(c, 178); }},
      {"case 2", {kBigInt0, kStep, kCase2}, [](const Cells& c) { return d(c, 179); }},
  };
  for (size_t i = 0; i < 6; ++i)
    blocks.push_back({"invalid minor", {kBigInt0, kInvalid[i]}, [i](const Cells& c) { return d(c, 23 + i); }});
  expect_blocks(blocks);
}

// Terms are listed by their index j under the step arm. Indices not listed, 0–14 and 42–208 among
// them, are not checked by this test.
TEST(ChainTermsBigInt0, StepArm) {
  std::vector<TermCase> t;
  auto at = [&t](const char* where, size_t j, BaseExpr e) { t.push_back({where, {kBigInt0, kStep, j}, std::move(e)}); };
  // Terms 15–20 bit-check data[169..174].
  for (size_t j = 15; j <= 20; ++j) at("bit", j, bit_of(j + 154));
  at("byte of bits", 21, [](const Cells& c) { return bits_value(c, 167, 8) - d(c, 118); });
  at("old count", 22, [](const Cells& c) { return d(c, 60) + Fp(1); });
  at("new count", 23, less(65, 1));
  // data[66] must be twice data[0]; case 0's records are tied to the same cycle 2 · data[0].
  at("cycle", 24, [](const Cells& c) { return d(c, 66) - Fp(2) * d(c, 0); });
  at("no constraint", 25, zero());
  at("address", 26, [](const Cells& c) { return d(c, 61) - bits_value(c, 167, 5) + Fp(939540481); });
  at("same low", 27, [](const Cells& c) { return d(c, 63) - d(c, 67); });
  at("same high", 28, [](const Cells& c) { return d(c, 64) - d(c, 68); });
  at("flag", 29, less(107, 1));
  // Rearranged, data[108] = data[66] − data[62] − 1; for example, data[66] = 10 and data[62] = 4
  // give data[108] = 5.
  at("cycle gap", 30, [](const Cells& c) { return d(c, 108) + d(c, 62) - d(c, 66) + Fp(1); });
  at("count", 31, less(153, 1));
  at("bit", 32, bit_of(175));
  // data[67] + 16 · data[58] = data[154] + 65536 · data[175], with data[175] a bit by term 32. A
  // sum of 65540 with the bit set leaves data[154] = 4. Term 36 takes data[175] in as its incoming
  // carry.
  at("low carry", 33,
     [](const Cells& c) { return d(c, 67) + Fp(16) * d(c, 58) - d(c, 154) - Fp(65536) * d(c, 175); });
  at("count", 34, less(155, 1));
  at("bit", 35, bit_of(176));
  at("high carry", 36,
     [](const Cells& c) { return d(c, 68) + d(c, 175) - d(c, 156) - Fp(65536) * d(c, 176); });
  // Terms 37–39 bit-check the case selectors data[177..179]. With the one-hot at 40, term 41 gives
  // data[166] = 0, 1 or 2 for cases 0, 1 and 2.
  for (size_t j = 37; j <= 39; ++j) at("case bit", j, bit_of(j + 140));
  at("case one-hot", 40, [](const Cells& c) { return d(c, 177) + d(c, 178) + d(c, 179) - Fp(1); });
  at("case index", 41, [](const Cells& c) { return d(c, 178) + Fp(2) * d(c, 179) - d(c, 166); });
  // Indices 209..236.
  at("bit", 209, bit_of(186));
  // Terms 209–212 make data[186] a zero flag for data[165], with data[187] as its inverse.
  // data[165] = 0 forces data[186] = 1 through term 210 and data[187] = 0 through 212. data[165] =
  // 5 forces data[186] = 0 through 211 and data[187] = 1/5 through 210.
  at("inverse", 210, [](const Cells& c) { return d(c, 165) * d(c, 187) + d(c, 186) - Fp(1); });
  at("flag", 211, [](const Cells& c) { return d(c, 165) * d(c, 186); });
  at("flag times inverse", 212, [](const Cells& c) { return d(c, 186) * d(c, 187); });
  at("bit", 213, bit_of(29));
  at("zero", 214, [](const Cells& c) { return -d(c, 29); });
  at("bit", 215, bit_of(30));
  // data[30] is held equal to its value on the previous row.
  at("carried", 216, [](const Cells& c) { return d(c, 30, 1) - d(c, 30); });
  // data[31] rises by one per row: a previous value of 7 gives a current value of 8.
  at("counter", 217, [](const Cells& c) { return d(c, 31, 1) - d(c, 31) + Fp(1); });
  at("step", 218, [](const Cells& c) { return d(c, 165) - d(c, 32); });
  // data[33] is the little-endian number formed by bits data[172..174]; bits 1, 0, 1 give 5.
  at("coefficient", 219,
     [](const Cells& c) { return d(c, 172) + Fp(2) * d(c, 173) + Fp(4) * d(c, 174) - d(c, 33); });
  // Since the case bits sum to one (term 40), each of data[34..49] is a copy of data[122 + 2m],
  // the even columns 122 to 152.
  for (size_t m = 0; m < 16; ++m)
    at("absorbed coefficient", 220 + m,
       [m](const Cells& c) { return (d(c, 177) + d(c, 178) + d(c, 179)) * d(c, 122 + 2 * m) - d(c, 34 + m); });
  // When data[186] = 1 and the previous row's data[29] = 0, data[50] is 48. When data[186] = 0, it
  // is 41.
  at("next state", 236, [](const Cells& c) {
    return Fp(7) * d(c, 186) - Fp(7) * d(c, 186) * d(c, 29, 1) + Fp(41) - d(c, 50);
  });
  expect_terms(t);
}

// The common head of cases 0 and 1.
std::vector<BaseExpr> case_head() {
  // Vector position is the term index under both case 0 and case 1. The 209–212 pattern appears
  // twice. First, data[184] flags data[156] = 49151, with data[185] as the inverse of data[156] −
  // 49151, and cell(184) then requires the flag to be zero. Second, data[182] flags data[156] = 0
  // with data[183], and cell(182) requires that flag to be zero.
  return {
      bit_of(184),
      [](const Cells& c) { return d(c, 156) * d(c, 185) - Fp(49151) * d(c, 185) + d(c, 184) - Fp(1); },
      [](const Cells& c) { return d(c, 156) * d(c, 184) - Fp(49151) * d(c, 184); },
      [](const Cells& c) { return d(c, 184) * d(c, 185); },
      cell(184),
      bit_of(180),
      bit_of(181),
      less(157, 1),
      [](const Cells& c) { return d(c, 156) + d(c, 158) - Fp(16384) * d(c, 30, 1) - Fp(49151); },
      bit_of(182),
      [](const Cells& c) { return d(c, 156) * d(c, 183) + d(c, 182) - Fp(1); },
      [](const Cells& c) { return d(c, 156) * d(c, 182); },
      [](const Cells& c) { return d(c, 182) * d(c, 183); },
      cell(182),
      less(159, 1),
      [](const Cells& c) { return Fp(4) * d(c, 160) + d(c, 180) + Fp(2) * d(c, 181) - d(c, 154); },
      [](const Cells& c) { return d(c, 180) + Fp(2) * d(c, 181); },
  };
}

// Record q's address: the word address held in data[156], data[160] plus q.
BaseExpr record_address(size_t a, uint32_t q) {
  // data[a + 1] = data[160] + 16384 · data[156] + q, so the four records sit at consecutive
  // offsets 0 to 3.
  return [a, q](const Cells& c) { return d(c, a + 1) - d(c, 160) - Fp(16384) * d(c, 156) - Fp(q); };
}
// For record 0 (a = 69, b = 121): data[76] = data[122] + 256 · data[124].
BaseExpr low_from_bytes(size_t a, size_t b) {
  return [a, b](const Cells& c) { return d(c, a + 7) - d(c, b + 1) - Fp(256) * d(c, b + 3); };
}
// For record 0: data[77] = data[126] + 256 · data[128].
BaseExpr high_from_bytes(size_t a, size_t b) {
  return [a, b](const Cells& c) { return d(c, a + 8) - d(c, b + 5) - Fp(256) * d(c, b + 7); };
}
// Rearranged, data[110 + 2q] = data[a + 6] − data[a + 2] − 1.
BaseExpr cycle_gap(size_t a, uint32_t q) {
  return [a, q](const Cells& c) { return d(c, 110 + 2 * q) + d(c, a + 2) - d(c, a + 6) + Fp(1); };
}

TEST(ChainTermsBigInt0, StepCases) {
  std::vector<TermCase> t;
  const auto head = case_head();
  for (size_t sub : {kCase0, kCase1})
    for (size_t j = 0; j < head.size(); ++j) t.push_back({"case head", {kBigInt0, kStep, sub, j}, head[j]});
  for (uint32_t q = 0; q < 4; ++q) {
    // Record q spans nine columns starting at a and eight starting at b; record 3 uses a = 96 and
    // b = 145.
    const size_t a = 69 + 9 * q, b = 121 + 8 * q;
    // Case 0: four records read in cycle 2*data[0].
    const std::vector<BaseExpr> rows0 = {
        [a](const Cells& c) { return d(c, a) + Fp(1); },
        less(a + 5, 1),
        [a](const Cells& c) { return d(c, a + 6) - Fp(2) * d(c, 0); },
        zero(),
        record_address(a, q),
        [a](const Cells& c) { return d(c, a + 3) - d(c, a + 7); },
        [a](const Cells& c) { return d(c, a + 4) - d(c, a + 8); },
        less(109 + 2 * q, 1),
        cycle_gap(a, q),
        less(b, 1),
        less(b + 2, 1),
        low_from_bytes(a, b),
        less(b + 4, 1),
        less(b + 6, 1),
        high_from_bytes(a, b),
    };
    // Case 0's records follow its 17 head terms, 15 terms each: record 3 takes indices 62 to 76.
    for (size_t r = 0; r < rows0.size(); ++r)
      t.push_back({"case 0 record", {kBigInt0, kStep, kCase0, 17 + 15 * q + r}, rows0[r]});
    // Case 1: four records written in cycle 2*data[0] + 1.
    const std::vector<BaseExpr> rows1 = {
        [a](const Cells& c) { return d(c, a) + Fp(1); },
        less(a + 5, 1),
        [a](const Cells& c) { return d(c, a + 6) - Fp(2) * d(c, 0) - Fp(1); },
        zero(),
        record_address(a, q),
        less(109 + 2 * q, 1),
        cycle_gap(a, q),
        low_from_bytes(a, b),
        high_from_bytes(a, b),
    };
    // Case 1's records follow the head (0–16) and the byte counts (17–32), nine terms each: record
    // 3 takes indices 60 to 68.
    for (size_t r = 0; r < rows1.size(); ++r)
      t.push_back({"case 1 record", {kBigInt0, kStep, kCase1, 33 + 9 * q + r}, rows1[r]});
  }
  // Cases 1 and 2 both count the sixteen odd columns data[121..151]. Case 2 has no head, so its
  // counts start at index 0.
  for (size_t m = 0; m < 16; ++m) {
    t.push_back({"case 1 byte count", {kBigInt0, kStep, kCase1, 17 + m}, less(121 + 2 * m, 1)});
    t.push_back({"case 2 byte count", {kBigInt0, kStep, kCase2, m}, less(121 + 2 * m, 1)});
  }
  const size_t unused[] = {157, 159, 69, 74, 78, 83, 87, 92, 96, 101, 109, 111, 113, 115};
  // Case 2 requires these fourteen cells, at indices 16 to 29, to be zero.
  for (size_t i = 0; i < 14; ++i) t.push_back({"case 2 unused", {kBigInt0, kStep, kCase2, 16 + i}, cell(unused[i])});
  expect_terms(t);
}

// One 65-term body, reused at each of the six invalid placements.
TEST(ChainTermsBigInt0, InvalidBody) {
  std::vector<BaseExpr> body = {
      [](const Cells&) { return neg(1); },
      bit_of(29),
      [](const Cells& c) { return -d(c, 29); },
      bit_of(30),
      [](const Cells& c) { return -d(c, 30); },
  };
  for (size_t col = 31; col <= 49; ++col) body.push_back([col](const Cells& c) { return -d(c, col); });
  // data[50] must equal 48 on these rows, one of the two values the step arm's term 236 allows.
  body.push_back([](const Cells& c) { return Fp(48) - d(c, 50); });
  for (size_t col : {51, 56, 60, 65, 69, 74, 78, 83, 87, 92, 96, 101, 105, 107}) body.push_back(cell(col));
  for (size_t col = 109; col <= 159; col += 2) body.push_back(cell(col));
  // Guards the term count, so an edit to the lists above cannot silently shift later indices.
  ASSERT_EQ(body.size(), 65u);
  std::vector<TermCase> t;
  for (size_t minor : kInvalid)
    for (size_t j = 0; j < body.size(); ++j) t.push_back({"invalid body", {kBigInt0, minor, j}, body[j]});
  expect_terms(t);
}

// The step arm's terms as chain part 18 forms them from the slots earlier parts leave (their
// values are in scratch_slots_terms_test.cc).
TEST(ChainTermsBigInt0, StepArmFromSlots) {
  // Scratch slot k of the row, read through c.t(k).
  auto slot = [](size_t k) { return [k](const Cells& c) { return c.t(k); }; };
  std::vector<TermCase> t;
  auto at = [&t](std::vector<size_t> tail, BaseExpr e) {
    std::vector<size_t> p = {kBigInt0, kStep};
    p.insert(p.end(), tail.begin(), tail.end());
    t.push_back({"from slots", p, std::move(e)});
  };
  for (size_t j = 15; j <= 20; ++j) at({j}, slot(j + 20));  // bit checks of data[169..174]
  for (size_t j = 37; j <= 39; ++j) at({j}, slot(j + 6));   // of data[177..179]
  at({22}, slot(975));
  at({23}, slot(198));
  at({24}, slot(968));
  at({27}, slot(976));
  at({28}, slot(977));
  at({29}, slot(355));
  at({30}, slot(978));
  at({33}, [](const Cells& c) { return d(c, 67) + Fp(16) * d(c, 58) - d(c, 154) - c.t(979); });
  at({36}, [](const Cells& c) { return d(c, 68) + d(c, 175) - d(c, 156) - c.t(981); });
  at({41}, [](const Cells& c) { return d(c, 178) + Fp(2) * d(c, 179) - d(c, 166); });
  at({209}, slot(53));
  at({212}, slot(999));
  at({213}, slot(1001));
  at({214}, slot(506));
  at({215}, slot(1002));
  at({216}, slot(539));
  at({217}, slot(1003));
  // This matches term 218 only if slot 969 holds −data[32]. The invalid body uses the same slot
  // for its term 6, which is −data[32].
  at({218}, [](const Cells& c) { return d(c, 165) + c.t(969); });
  // Term 219 is rebuilt with slot 970, which the invalid body also uses for −data[33] at its term
  // 7.
  at({219}, [](const Cells& c) { return c.t(974) + Fp(4) * d(c, 174) + c.t(970); });
  for (size_t sub : {kCase0, kCase1}) {
    at({sub, 0}, slot(51));
    at({sub, 3}, slot(982));
    at({sub, 5}, slot(47));
    at({sub, 6}, slot(48));
    at({sub, 7}, slot(983));
    at({sub, 9}, slot(49));
    at({sub, 12}, slot(984));
    at({sub, 16}, slot(985));
  }
  // Case 0's records: the counts, differences and byte halves that have slots.
  const size_t new_count[4] = {986, 221, 435, 321}, cycle_flag[4] = {324, 325, 368, 371};
  const size_t same_low[4] = {475, 481, 488, 492};
  for (size_t q = 0; q < 4; ++q) {
    at({kCase0, 17 + 15 * q + 1}, slot(new_count[q]));
    at({kCase0, 17 + 15 * q + 5}, slot(same_low[q]));
    at({kCase0, 17 + 15 * q + 7}, slot(cycle_flag[q]));
    at({kCase1, 33 + 9 * q + 1}, slot(new_count[q]));
    at({kCase1, 33 + 9 * q + 5}, slot(cycle_flag[q]));
  }
  // Record 2's cycle term, at index 17 + 15·2 + 2.
  at({kCase0, 17 + 30 + 2}, slot(992));
  const std::pair<size_t, size_t> byte_counts[] = {{0, 291}, {1, 167}, {2, 292}, {3, 445}, {5, 990}, {7, 991},
                                                   {8, 446}, {9, 994}, {11, 310}, {12, 997}, {13, 998}};
  // Each listed count m is checked at its index in both case 1 and case 2, with the same slot.
  // Counts not listed get no slot term here.
  for (const auto& [m, k] : byte_counts) {
    at({kCase1, 17 + m}, slot(k));
    at({kCase2, m}, slot(k));
  }
  // Record 2's low half uses 256 * data[140] from slot 995.
  at({kCase0, 17 + 30 + 11}, [](const Cells& c) { return d(c, 94) - d(c, 138) - c.t(995); });
  at({kCase1, 33 + 18 + 7}, [](const Cells& c) { return d(c, 94) - d(c, 138) - c.t(995); });
  // The invalid body's negated cells.
  const std::pair<size_t, size_t> negated[] = {{2, 506}, {4, 507}, {5, 1004}, {6, 969}, {7, 970}, {8, 508}, {9, 971},
                                               {10, 447}, {11, 509}, {12, 510}, {13, 972}};
  for (size_t minor : kInvalid) {
    for (const auto& [j, k] : negated) t.push_back({"invalid body from slots", {kBigInt0, minor, j}, slot(k)});
    // Terms 14–23 read slots 448 to 457; in the body these terms are −data[40..49].
    for (size_t j = 14; j <= 23; ++j) t.push_back({"invalid body from slots", {kBigInt0, minor, j}, slot(434 + j)});
  }
  expect_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
