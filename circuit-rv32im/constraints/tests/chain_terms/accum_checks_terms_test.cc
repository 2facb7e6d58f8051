// The accumulation checks of the major arms Div0 (its last terms) to BigInt0: each accumulator
// group's change times its fractions' denominators, minus the multiplicities, and the closing
// step to the row's running sum.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "core/fp_ext.h"

namespace ornix::chain_terms::rv32im {
namespace {

using Ext = std::function<FpExt(const Cells&)>;

// Packs four consecutive mix columns into one extension element, column j as the first lane;
// mix4(c, 28) reads mix columns 28 to 31.
FpExt mix4(const Cells& c, size_t j) { return FpExt(c.mix(j), c.mix(j + 1), c.mix(j + 2), c.mix(j + 3)); }
// Same packing over accumulator columns j to j + 3. back picks an earlier row, 0 being the current
// one, and change() passes 1 to reach the previous row's running sum.
FpExt accum4(const Cells& c, size_t j, size_t back = 0) {
  return FpExt(c.accum(j, back), c.accum(j + 1, back), c.accum(j + 2, back), c.accum(j + 3, back));
}

// The challenges: z (added to every denominator), the four field weights of a four-value entry,
// and the single-value weights.
FpExt z(const Cells& c) { return mix4(c, 28); }
// Builds the denominator of a four-value entry: z plus each of the data cells a, b, cc and d times
// its own weight, taken from mix columns 8–11, 12–15, 16–19 and 20–23. The indices are captured by
// value, so the closure stays valid after the call. Paired entries in the tables often share their
// first index, as in d4(189, 191, ...) and d4(189, 195, ...).
Ext d4(size_t a, size_t b, size_t cc, size_t d) {
  return [=](const Cells& c) {
    return z(c) + mix4(c, 8) * c.data(a) + mix4(c, 12) * c.data(b) + mix4(c, 16) * c.data(cc) +
           mix4(c, 20) * c.data(d);
  };
}
// One-value denominator z + w · data[v], where weight is the first of the four mix columns that
// hold w.
Ext single(size_t weight, size_t v) { return [=](const Cells& c) { return z(c) + mix4(c, weight) * c.data(v); }; }
// The three single-value weights sit at mix columns 0–3, 4–7 and 24–27. These are apart from the
// four-value weights at 8–23 and from z at 28–31.
Ext d51(size_t v) { return single(0, v); }   // b0
Ext d39(size_t v) { return single(4, v); }   // b4
Ext d37(size_t v) { return single(24, v); }  // b24

// The change of accumulator group g: group 0 from the previous row's running sum, group g from
// group g - 1. The running sum is columns 99 to 102.
constexpr size_t kRunning = 99;
// Group g occupies accumulator columns 23 + 4g to 26 + 4g, so group 0 is 23–26. Group 18, the
// highest any arm here uses (Control0), ends at 98, just below the running sum at 99.
size_t group(size_t g) { return 23 + 4 * g; }
// Chains the groups: group 0 is measured against the previous row's running sum (back = 1), and
// every later group against the group before it on the same row. With closing(), the changes add
// up to the current running sum minus the previous one.
Ext change(size_t g) {
  return [=](const Cells& c) {
    return g == 0 ? accum4(c, group(0)) - accum4(c, kRunning, 1) : accum4(c, group(g)) - accum4(c, group(g - 1));
  };
}
// The closing step: the running sum minus the arm's last group.
Ext closing(size_t last) { return [=](const Cells& c) { return accum4(c, kRunning) - accum4(c, group(last)); }; }

// One term m / D of a group's sum: m is read from a data column, and D is an extension-valued
// denominator evaluated per row.
struct Fraction {
  size_t multiplicity;  // a data column
  Ext denominator;
};

// delta · D1 ··· Dn − Σ m_i · Π_{j≠i} D_j.
ExtExpr check(Ext delta, std::vector<Fraction> fractions) {
  // Clears the denominators so the check is a polynomial: delta = Σ m_i / D_i becomes delta · ΠD −
  // Σ m_i · Π_{j≠i} D_j. With fractions (m1, D1) and (m2, D2) this is delta·D1·D2 − m1·D2 − m2·D1.
  // With no fractions it reduces to delta itself, which is how the closing steps are written.
  return [=](const Cells& c) {
    // Each denominator is evaluated once per call and reused by the full product and by every
    // leave-one-out product.
    std::vector<FpExt> d;
    for (const auto& f : fractions) d.push_back(f.denominator(c));
    FpExt v = delta(c);
    for (const auto& x : d) v *= x;
    // The leave-one-out products are rebuilt by multiplying rather than by dividing the full
    // product, so no denominator needs an inverse. The cost is quadratic in the number of
    // fractions, at most three per term in these tables.
    for (size_t i = 0; i < fractions.size(); ++i) {
      FpExt rest = FpExt::one();
      for (size_t j = 0; j < d.size(); ++j)
        if (j != i) rest *= d[j];
      // The multiplicity is a base-field data cell that scales the extension product.
      v -= rest * c.data(fractions[i].multiplicity);
    }
    // The four lanes are returned so expect_ext_terms can compare them one by one.
    return v.coeffs();
  };
}

// The arms' accumulation blocks at the top level.
constexpr size_t kDiv0 = 449, kMem0 = 450, kMem1 = 451, kControl0 = 452, kECall0 = 453, kPoseidon0 = 454,
                 kPoseidon1 = 455, kSha0 = 456, kBigInt0 = 457;

// Arm k of the list is selected by data[5 + k], so Div0 uses data[5] and BigInt0 uses data[13].
// The blocks array must keep this order for the columns to line up.
TEST(ChainTermsAccumChecks, ArmSelectors) {
  std::vector<BlockCase> cases;
  const size_t blocks[] = {kDiv0, kMem0, kMem1, kControl0, kECall0, kPoseidon0, kPoseidon1, kSha0, kBigInt0};
  // Nine iterations, one for each entry of blocks.
  for (size_t k = 0; k < 9; ++k) {
    const size_t column = 5 + k;  // data[1 + arm], the arms from Div0 (arm 4) on
    cases.push_back({"accumulation arm", {blocks[k]}, [column](const Cells& c) { return c.data(column); }});
  }
  expect_blocks(cases);
}

// Under an arm, index n checks change(n) while groups remain, and the next index closes with
// closing(last group). Div0 ends its groups at 15 and closes at 16, Mem0 at 8 and 9, Mem1 at 9 and
// 10. Each fraction is written as {multiplicity column, denominator}, with at most three per
// group.
TEST(ChainTermsAccumChecks, Div0Mem0Mem1) {
  expect_ext_terms({
      {"Div0 14", {kDiv0, 14}, check(change(14), {{190, d4(189, 191, 192, 193)}, {194, d4(189, 195, 196, 197)}, {198, d37(199)}})},
      {"Div0 15", {kDiv0, 15}, check(change(15), {{200, d39(201)}, {203, d39(204)}})},
      {"Div0 16", {kDiv0, 16}, check(closing(15), {})},

      {"Mem0 0", {kMem0, 0}, check(change(0), {{37, d37(38)}, {39, d37(40)}, {58, d39(59)}})},
      {"Mem0 1", {kMem0, 1}, check(change(1), {{62, d39(63)}, {65, d4(64, 66, 67, 68)}, {69, d4(64, 70, 71, 72)}})},
      {"Mem0 2", {kMem0, 2}, check(change(2), {{73, d37(74)}, {76, d4(75, 77, 78, 79)}, {80, d4(75, 81, 82, 83)}})},
      {"Mem0 3", {kMem0, 3}, check(change(3), {{84, d37(85)}, {87, d39(88)}, {90, d39(91)}})},
      {"Mem0 4", {kMem0, 4}, check(change(4), {{95, d39(96)}, {99, d39(100)}, {102, d4(101, 103, 104, 105)}})},
      {"Mem0 5", {kMem0, 5}, check(change(5), {{106, d4(101, 107, 108, 109)}, {110, d37(111)}, {29, d51(30)}})},
      {"Mem0 6", {kMem0, 6}, check(change(6), {{31, d51(32)}, {33, d51(34)}, {35, d39(36)}})},
      {"Mem0 7", {kMem0, 7}, check(change(7), {{117, d4(116, 118, 119, 120)}, {121, d4(116, 122, 123, 124)}, {125, d37(126)}})},
      {"Mem0 8", {kMem0, 8}, check(change(8), {{127, d39(128)}, {130, d39(131)}})},
      {"Mem0 9", {kMem0, 9}, check(closing(8), {})},

      // The Mem1 arm shares the Mem0 arm's terms 0 and 1.
      {"Mem1 0", {kMem1, 0}, check(change(0), {{37, d37(38)}, {39, d37(40)}, {58, d39(59)}})},
      {"Mem1 1", {kMem1, 1}, check(change(1), {{62, d39(63)}, {65, d4(64, 66, 67, 68)}, {69, d4(64, 70, 71, 72)}})},
      {"Mem1 2", {kMem1, 2}, check(change(2), {{73, d37(74)}, {75, d4(76, 77, 78, 79)}, {80, d4(76, 81, 82, 83)}})},
      {"Mem1 3", {kMem1, 3}, check(change(3), {{84, d4(85, 86, 87, 88)}, {89, d4(85, 90, 91, 92)}, {93, d37(94)}})},
      {"Mem1 4", {kMem1, 4}, check(change(4), {{95, d37(96)}, {104, d39(105)}, {107, d39(108)}})},
      {"Mem1 5", {kMem1, 5}, check(change(5), {{112, d39(113)}, {116, d39(117)}, {119, d4(118, 120, 121, 122)}})},
      {"Mem1 6", {kMem1, 6}, check(change(6), {{123, d4(118, 124, 125, 126)}, {127, d37(128)}, {29, d51(30)}})},
      {"Mem1 7", {kMem1, 7}, check(change(7), {{31, d51(32)}, {33, d51(34)}, {35, d51(36)}})},
      {"Mem1 8", {kMem1, 8}, check(change(8), {{130, d4(129, 131, 132, 133)}, {134, d4(129, 135, 136, 137)}, {138, d37(139)}})},
      {"Mem1 9", {kMem1, 9}, check(change(9), {{140, d39(141)}, {143, d39(144)}})},
      {"Mem1 10", {kMem1, 10}, check(closing(9), {})},
  });
}

// Control0 is the one arm here whose closing step carries a fraction. At index 19 the running sum
// minus group 18 must equal data[179] / d51(180), instead of opening a group 19.
TEST(ChainTermsAccumChecks, Control0) {
  expect_ext_terms({
      {"Control0 0", {kControl0, 0}, check(change(0), {{188, d37(189)}, {190, d37(191)}, {29, d4(30, 31, 32, 33)}})},
      {"Control0 1", {kControl0, 1}, check(change(1), {{34, d4(30, 35, 36, 37)}, {38, d4(39, 40, 41, 42)}, {43, d4(39, 44, 45, 46)}})},
      {"Control0 2", {kControl0, 2}, check(change(2), {{47, d4(48, 49, 50, 51)}, {52, d4(48, 53, 54, 55)}, {56, d4(57, 58, 59, 60)}})},
      {"Control0 3", {kControl0, 3}, check(change(3), {{61, d4(57, 62, 63, 64)}, {65, d4(66, 67, 68, 69)}, {70, d4(66, 71, 72, 73)}})},
      {"Control0 4", {kControl0, 4}, check(change(4), {{74, d4(75, 76, 77, 78)}, {79, d4(75, 80, 81, 82)}, {83, d4(84, 85, 86, 87)}})},
      {"Control0 5", {kControl0, 5}, check(change(5), {{88, d4(84, 89, 90, 91)}, {92, d4(93, 94, 95, 96)}, {97, d4(93, 98, 99, 100)}})},
      {"Control0 6", {kControl0, 6}, check(change(6), {{101, d37(102)}, {103, d37(104)}, {105, d37(106)}})},
      {"Control0 7", {kControl0, 7}, check(change(7), {{107, d37(108)}, {109, d37(110)}, {111, d37(112)}})},
      {"Control0 8", {kControl0, 8}, check(change(8), {{113, d37(114)}, {115, d37(116)}, {117, d39(118)}})},
      {"Control0 9", {kControl0, 9}, check(change(9), {{119, d39(120)}, {121, d39(122)}, {123, d39(124)}})},
      {"Control0 10", {kControl0, 10}, check(change(10), {{125, d39(126)}, {127, d39(128)}, {129, d39(130)}})},
      {"Control0 11", {kControl0, 11}, check(change(11), {{131, d39(132)}, {133, d39(134)}, {135, d39(136)}})},
      {"Control0 12", {kControl0, 12}, check(change(12), {{137, d39(138)}, {139, d39(140)}, {141, d39(142)}})},
      {"Control0 13", {kControl0, 13}, check(change(13), {{143, d39(144)}, {145, d39(146)}, {147, d39(148)}})},
      {"Control0 14", {kControl0, 14}, check(change(14), {{149, d51(150)}, {151, d51(152)}, {153, d51(154)}})},
      {"Control0 15", {kControl0, 15}, check(change(15), {{155, d51(156)}, {157, d51(158)}, {159, d51(160)}})},
      {"Control0 16", {kControl0, 16}, check(change(16), {{161, d51(162)}, {163, d51(164)}, {165, d51(166)}})},
      {"Control0 17", {kControl0, 17}, check(change(17), {{167, d51(168)}, {169, d51(170)}, {171, d51(172)}})},
      {"Control0 18", {kControl0, 18}, check(change(18), {{173, d51(174)}, {175, d51(176)}, {177, d51(178)}})},
      {"Control0 19", {kControl0, 19}, check(closing(18), {{179, d51(180)}})},
  });
}

// ECall0 fills groups 0 to 8, the last with two fractions, and closes at index 9. The multiplicity
// columns jump from 102 to 29 and from 88 to 137, so columns are not laid out in check order.
TEST(ChainTermsAccumChecks, ECall0) {
  expect_ext_terms({
      {"ECall0 0", {kECall0, 0}, check(change(0), {{92, d37(93)}, {94, d37(95)}, {98, d39(99)}})},
      {"ECall0 1", {kECall0, 1}, check(change(1), {{102, d39(103)}, {29, d4(30, 31, 32, 33)}, {34, d4(30, 35, 36, 37)}})},
      {"ECall0 2", {kECall0, 2}, check(change(2), {{38, d4(39, 40, 41, 42)}, {43, d4(39, 44, 45, 46)}, {47, d4(48, 49, 50, 51)}})},
      {"ECall0 3", {kECall0, 3}, check(change(3), {{52, d4(48, 53, 54, 55)}, {56, d4(57, 58, 59, 60)}, {61, d4(57, 62, 63, 64)}})},
      {"ECall0 4", {kECall0, 4}, check(change(4), {{65, d37(66)}, {67, d37(68)}, {69, d37(70)}})},
      {"ECall0 5", {kECall0, 5}, check(change(5), {{71, d37(72)}, {73, d39(74)}, {75, d39(76)}})},
      {"ECall0 6", {kECall0, 6}, check(change(6), {{77, d39(78)}, {79, d39(80)}, {81, d51(82)}})},
      {"ECall0 7", {kECall0, 7}, check(change(7), {{83, d51(84)}, {85, d51(86)}, {87, d51(88)}})},
      {"ECall0 8", {kECall0, 8}, check(change(8), {{137, d39(138)}, {140, d39(141)}})},
      {"ECall0 9", {kECall0, 9}, check(closing(8), {})},
  });
}

// From index 8 on, many b4 fractions read their value from columns that also appear inside earlier
// four-value denominators, such as data[75] and data[76] in index 1's d4(69, 74, 75, 76).
// Multiplicity and value columns are therefore not always adjacent. Poseidon1 uses only group 0
// and closes at index 1.
TEST(ChainTermsAccumChecks, Poseidon0Poseidon1) {
  expect_ext_terms({
      {"Poseidon0 0", {kPoseidon0, 0}, check(change(0), {{68, d4(69, 70, 71, 72)}, {192, d37(193)}, {194, d37(195)}})},
      {"Poseidon0 1", {kPoseidon0, 1}, check(change(1), {{73, d4(69, 74, 75, 76)}, {77, d4(78, 79, 80, 81)}, {82, d4(78, 83, 84, 85)}})},
      {"Poseidon0 2", {kPoseidon0, 2}, check(change(2), {{86, d4(87, 88, 89, 90)}, {91, d4(87, 92, 93, 94)}, {95, d4(96, 97, 98, 99)}})},
      {"Poseidon0 3", {kPoseidon0, 3}, check(change(3), {{100, d4(96, 101, 102, 103)}, {104, d4(105, 106, 107, 108)}, {109, d4(105, 110, 111, 112)}})},
      {"Poseidon0 4", {kPoseidon0, 4}, check(change(4), {{113, d4(114, 115, 116, 117)}, {118, d4(114, 119, 120, 121)}, {122, d4(123, 124, 125, 126)}})},
      {"Poseidon0 5", {kPoseidon0, 5}, check(change(5), {{127, d4(123, 128, 129, 130)}, {131, d4(132, 133, 134, 135)}, {136, d4(132, 137, 138, 139)}})},
      {"Poseidon0 6", {kPoseidon0, 6}, check(change(6), {{140, d37(141)}, {142, d37(143)}, {144, d37(145)}})},
      {"Poseidon0 7", {kPoseidon0, 7}, check(change(7), {{146, d37(147)}, {148, d37(149)}, {150, d37(151)}})},
      {"Poseidon0 8", {kPoseidon0, 8}, check(change(8), {{152, d37(153)}, {154, d37(155)}, {156, d39(75)}})},
      {"Poseidon0 9", {kPoseidon0, 9}, check(change(9), {{157, d39(76)}, {158, d39(159)}, {160, d39(84)}})},
      {"Poseidon0 10", {kPoseidon0, 10}, check(change(10), {{161, d39(85)}, {162, d39(163)}, {164, d39(93)}})},
      {"Poseidon0 11", {kPoseidon0, 11}, check(change(11), {{165, d39(94)}, {166, d39(167)}, {168, d39(102)}})},
      {"Poseidon0 12", {kPoseidon0, 12}, check(change(12), {{169, d39(103)}, {170, d39(171)}, {172, d39(111)}})},
      {"Poseidon0 13", {kPoseidon0, 13}, check(change(13), {{173, d39(112)}, {174, d39(175)}, {176, d39(120)}})},
      {"Poseidon0 14", {kPoseidon0, 14}, check(change(14), {{177, d39(121)}, {178, d39(179)}, {180, d39(129)}})},
      {"Poseidon0 15", {kPoseidon0, 15}, check(change(15), {{181, d39(130)}, {182, d39(183)}, {184, d39(138)}})},
      {"Poseidon0 16", {kPoseidon0, 16}, check(change(16), {{185, d39(139)}, {186, d39(187)}, {188, d51(189)}})},
      {"Poseidon0 17", {kPoseidon0, 17}, check(change(17), {{190, d51(191)}})},
      {"Poseidon0 18", {kPoseidon0, 18}, check(closing(17), {})},

      {"Poseidon1 0", {kPoseidon1, 0}, check(change(0), {{68, d37(69)}, {70, d37(71)}})},
      {"Poseidon1 1", {kPoseidon1, 1}, check(closing(0), {})},
  });
}

// Sha0 closes at index 6 after groups 0–5, and BigInt0 at index 14 after groups 0–13. Both open
// with a four-value fraction whose first value column returns in the next group's first fraction:
// 133 in Sha0, 52 in BigInt0.
TEST(ChainTermsAccumChecks, Sha0BigInt0) {
  expect_ext_terms({
      {"Sha0 0", {kSha0, 0}, check(change(0), {{132, d4(133, 134, 135, 136)}, {187, d37(188)}, {189, d37(190)}})},
      {"Sha0 1", {kSha0, 1}, check(change(1), {{137, d4(133, 138, 139, 140)}, {141, d4(142, 143, 144, 145)}, {146, d4(142, 147, 148, 149)}})},
      {"Sha0 2", {kSha0, 2}, check(change(2), {{150, d4(151, 152, 153, 154)}, {155, d4(151, 156, 157, 158)}, {159, d4(160, 161, 162, 163)}})},
      {"Sha0 3", {kSha0, 3}, check(change(3), {{164, d4(160, 165, 166, 167)}, {168, d4(169, 170, 171, 172)}, {173, d4(169, 174, 175, 176)}})},
      {"Sha0 4", {kSha0, 4}, check(change(4), {{177, d37(178)}, {179, d37(180)}, {181, d37(182)}})},
      {"Sha0 5", {kSha0, 5}, check(change(5), {{183, d37(184)}, {185, d37(186)}})},
      {"Sha0 6", {kSha0, 6}, check(closing(5), {})},

      {"BigInt0 0", {kBigInt0, 0}, check(change(0), {{51, d4(52, 53, 54, 55)}, {161, d37(162)}, {163, d37(164)}})},
      {"BigInt0 1", {kBigInt0, 1}, check(change(1), {{56, d4(52, 57, 58, 59)}, {60, d4(61, 62, 63, 64)}, {65, d4(61, 66, 67, 68)}})},
      {"BigInt0 2", {kBigInt0, 2}, check(change(2), {{69, d4(70, 71, 72, 73)}, {74, d4(70, 75, 76, 77)}, {78, d4(79, 80, 81, 82)}})},
      {"BigInt0 3", {kBigInt0, 3}, check(change(3), {{83, d4(79, 84, 85, 86)}, {87, d4(88, 89, 90, 91)}, {92, d4(88, 93, 94, 95)}})},
      {"BigInt0 4", {kBigInt0, 4}, check(change(4), {{96, d4(97, 98, 99, 100)}, {101, d4(97, 102, 103, 104)}, {105, d37(106)}})},
      {"BigInt0 5", {kBigInt0, 5}, check(change(5), {{107, d37(108)}, {109, d37(110)}, {111, d37(112)}})},
      {"BigInt0 6", {kBigInt0, 6}, check(change(6), {{113, d37(114)}, {115, d37(116)}, {117, d51(118)}})},
      {"BigInt0 7", {kBigInt0, 7}, check(change(7), {{119, d51(120)}, {121, d51(122)}, {123, d51(124)}})},
      {"BigInt0 8", {kBigInt0, 8}, check(change(8), {{125, d51(126)}, {127, d51(128)}, {129, d51(130)}})},
      {"BigInt0 9", {kBigInt0, 9}, check(change(9), {{131, d51(132)}, {133, d51(134)}, {135, d51(136)}})},
      {"BigInt0 10", {kBigInt0, 10}, check(change(10), {{137, d51(138)}, {139, d51(140)}, {141, d51(142)}})},
      {"BigInt0 11", {kBigInt0, 11}, check(change(11), {{143, d51(144)}, {145, d51(146)}, {147, d51(148)}})},
      {"BigInt0 12", {kBigInt0, 12}, check(change(12), {{149, d51(150)}, {151, d51(152)}, {153, d39(154)}})},
      {"BigInt0 13", {kBigInt0, 13}, check(change(13), {{155, d39(156)}, {157, d39(158)}, {159, d39(160)}})},
      {"BigInt0 14", {kBigInt0, 14}, check(closing(13), {})},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
