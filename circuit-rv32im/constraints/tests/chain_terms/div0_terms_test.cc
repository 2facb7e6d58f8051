// The Div0 arm's explicit terms (the division and remainder instructions, the end of OpSRAI)
// and the first terms of the Mem0 arm that follows it.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "circuit-rv32im/constraints/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/term_forms.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

const SlotRegistrar kSlots("Div0", {
    {149, [](const Cells& c) { return Fp(2) * c.data(0); }},                    // the memory words' cycle
    {123, [](const Cells& c) { return bit_check(c.data(41)); }},
    {127, [](const Cells& c) { return bit_check(c.data(44)); }},
    {130, [](const Cells& c) { return bit_check(c.data(47)); }},
    {133, [](const Cells& c) { return bit_check(c.data(50)); }},
    {238, [](const Cells& c) { return Fp(4) * c.data(101) + c.data(102); }},  // funct3
    {242, [](const Cells& c) { return c.data(62) + Fp(256) * c.data(64); }},
    {250, [](const Cells& c) { return c.data(72) + Fp(256) * c.data(74); }},
    {254, [](const Cells& c) { return c.data(62) * c.data(72); }},
    {255, [](const Cells& c) { return Fp(256) * (c.data(62) * c.data(74) + c.data(64) * c.data(72)); }},
    {256, [](const Cells& c) { return Fp(65536) * c.data(82); }},
    {261, [](const Cells& c) { return Fp(65536) * c.data(84); }},
    {266, [](const Cells& c) { return Fp(65536) * c.data(86); }},
    {268, [](const Cells& c) { return Fp(65536) * c.data(169); }},
    {270, [](const Cells& c) { return Fp(65536) * c.data(172); }},
    {272, [](const Cells& c) { return c.data(151) - Fp(32768); }},
    {276, [](const Cells& c) { return Fp(256) * c.data(54); }},
});

// The Div0 arm is folded into the sum over the arms at weight 414; its minor arms at 310
// (data[24], OpSRAI), 350, 353, 359 and 387 (data[25] to data[28]: DIV, DIVU, REM, REMU).
constexpr size_t kDiv0 = 414;
constexpr size_t kSrai = 310, kDiv = 350, kDivu = 353, kRem = 359, kRemu = 387;
// The Mem0 and Mem1 arms, at 417 and 418.
constexpr size_t kMem0 = 417, kMem1 = 418;

TEST(ChainTermsDiv0, ArmSelectors) {
  expect_blocks({
      {"Div0 arm", {kDiv0}, [](const Cells& c) { return c.data(5); }},
      {"data[24] arm", {kDiv0, kSrai}, [](const Cells& c) { return c.data(24); }},
      {"data[25] arm", {kDiv0, kDiv}, [](const Cells& c) { return c.data(25); }},
      {"data[26] arm", {kDiv0, kDivu}, [](const Cells& c) { return c.data(26); }},
      {"data[27] arm", {kDiv0, kRem}, [](const Cells& c) { return c.data(27); }},
      {"data[28] arm", {kDiv0, kRemu}, [](const Cells& c) { return c.data(28); }},
      {"data[24] sub-sum 86", {kDiv0, kSrai, 86}, [](const Cells& c) { return c.data(182); }},
      {"data[24] sub-sum 92", {kDiv0, kSrai, 92}, [](const Cells& c) { return c.data(183); }},
      {"U1 in data[25]", {kDiv0, kDiv, 73}, [](const Cells& c) { return c.data(173); }},
      {"U2 in data[25]", {kDiv0, kDiv, 79}, [](const Cells& c) { return c.data(174); }},
      {"U1 in data[26]", {kDiv0, kDivu, 73}, [](const Cells& c) { return c.data(173); }},
      {"U4 in data[26]", {kDiv0, kDivu, 79}, [](const Cells& c) { return c.data(174); }},
      {"Mem0 arm", {kMem0}, [](const Cells& c) { return c.data(6); }},
      {"Mem1 arm", {kMem1}, [](const Cells& c) { return c.data(7); }},
  });
}

TEST(ChainTermsDiv0, SraiArm) {
  expect_terms({
      {"data[24] opcode", {kDiv0, kSrai, 0}, [](const Cells& c) { return c.data(106) - Fp(19); }},
      {"data[24] funct3", {kDiv0, kSrai, 1}, [](const Cells& c) { return Fp(4) * c.data(101) + c.data(102) - Fp(5); }},
      {"sub-sum 86 term 0", {kDiv0, kSrai, 86, 0}, [](const Cells& c) { return c.data(160); }},
      {"sub-sum 86 term 1", {kDiv0, kSrai, 86, 1}, [](const Cells& c) { return c.data(161); }},
      {"sub-sum 86 term 4", {kDiv0, kSrai, 86, 4}, [](const Cells& c) { return c.data(163) - Fp(65535); }},
      {"sub-sum 86 term 5", {kDiv0, kSrai, 86, 5}, [](const Cells& c) { return c.data(164) - Fp(65535); }},
      {"sub-sum 92 term 0", {kDiv0, kSrai, 92, 0}, [](const Cells&) { return -Fp(1); }},
      {"sub-sum 101 term 0", {kDiv0, kSrai, 101, 0}, [](const Cells& c) { return c.data(176); }},
  });
}

TEST(ChainTermsDiv0, DivisionArms) {
  std::vector<TermCase> cases = {
      {"data[25] opcode", {kDiv0, kDiv, 0}, [](const Cells& c) { return c.data(106) - Fp(51); }},
      {"data[25] funct3", {kDiv0, kDiv, 1}, [](const Cells& c) { return c.t(238) - Fp(4); }},
      {"data[26] opcode", {kDiv0, kDivu, 0}, [](const Cells& c) { return c.data(106) - Fp(51); }},
      {"data[26] funct3", {kDiv0, kDivu, 1}, [](const Cells& c) { return c.t(238) - Fp(5); }},
      {"data[27] funct3", {kDiv0, kRem, 1}, [](const Cells& c) { return c.t(238) - Fp(6); }},
      {"data[28] funct3", {kDiv0, kRemu, 1}, [](const Cells& c) { return c.t(238) - Fp(7); }},
      // The signed arm's rows with the top bits, and the unsigned arm's.
      {"data[26] row 55", {kDiv0, kDivu, 55}, [](const Cells& c) { return c.data(152) - c.data(46) - c.t(268); }},
      {"data[26] row 58", {kDiv0, kDivu, 58},
       [](const Cells& c) { return c.data(153) + c.data(169) - c.data(48) - Fp(65536) * c.data(170); }},
      {"data[26] row 61", {kDiv0, kDivu, 61},
       [](const Cells& c) { return c.data(30) - c.data(50) - Fp(65536) * c.data(171); }},
      {"data[26] row 64", {kDiv0, kDivu, 64},
       [](const Cells& c) { return c.data(32) + c.data(171) - c.data(52) - c.t(270); }},
      {"data[25] row 89", {kDiv0, kDiv, 89}, [](const Cells& c) { return c.data(57); }},
      {"data[25] row 90", {kDiv0, kDiv, 90}, [](const Cells& c) { return c.data(59); }},
      {"data[26] row 90", {kDiv0, kDivu, 90}, [](const Cells& c) { return c.data(57); }},
      {"data[26] row 91", {kDiv0, kDivu, 91}, [](const Cells& c) { return c.data(59); }},
  };
  // Rows alike in both arms.
  const std::vector<std::pair<size_t, BaseExpr>> both = {
      {11, [](const Cells& c) { return c.data(154) - c.t(242); }},
      {20, [](const Cells& c) { return c.data(152) - c.t(250); }},
      {30, [](const Cells& c) {
         return c.data(30) - c.data(36) - Fp(1 << 24) * c.data(159) - Fp(1 << 25) * c.data(160) + c.t(254) + c.t(255) -
                c.t(256);
       }},
      {45, [](const Cells& c) { return c.data(36) - c.data(150); }},
      {46, [](const Cells& c) { return c.data(38) - c.data(151); }},
      {48, [](const Cells& c) { return c.data(40) - Fp(65535) * c.data(167); }},
      {49, [](const Cells& c) { return c.data(42) - Fp(65535) * c.data(167); }},
      {52, [](const Cells& c) { return c.data(44) - Fp(2) * c.data(151) + Fp(65536) * c.data(168); }},
      {69, [](const Cells& c) { return Fp(65536) - c.data(46) + c.data(50) - c.data(54) - Fp(65536) * c.data(175); }},
      {72, [](const Cells& c) {
         return Fp(65535) - c.data(48) + c.data(52) - c.data(56) + c.data(175) - Fp(65536) * c.data(176);
       }},
  };
  for (const auto& [index, e] : both) {
    cases.push_back({"data[25] row", {kDiv0, kDiv, index}, e});
    cases.push_back({"data[26] row", {kDiv0, kDivu, index}, e});
  }
  expect_terms(cases);
}

TEST(ChainTermsDiv0, SpecialCaseSubSums) {
  expect_terms({
      {"U1 0", {kDiv0, kDiv, 73, 0}, [](const Cells& c) { return c.data(152); }},
      {"U1 1", {kDiv0, kDiv, 73, 1}, [](const Cells& c) { return c.data(153); }},
      {"U1 2", {kDiv0, kDiv, 73, 2}, [](const Cells& c) { return c.data(30) - c.data(150); }},
      {"U1 3", {kDiv0, kDiv, 73, 3}, [](const Cells& c) { return c.data(32) - c.data(151); }},
      {"U1 4", {kDiv0, kDiv, 73, 4}, [](const Cells& c) { return c.data(154) - Fp(65535); }},
      {"U1 5", {kDiv0, kDiv, 73, 5}, [](const Cells& c) { return c.data(155) - Fp(65535); }},
      {"U2 0", {kDiv0, kDiv, 79, 0}, [](const Cells& c) { return c.data(150); }},
      {"U2 1", {kDiv0, kDiv, 79, 1}, [](const Cells& c) { return c.t(272); }},
      {"U2 2", {kDiv0, kDiv, 79, 2}, [](const Cells& c) { return c.data(152) - Fp(65535); }},
      {"U2 3", {kDiv0, kDiv, 79, 3}, [](const Cells& c) { return c.data(153) - Fp(65535); }},
      {"U2 4", {kDiv0, kDiv, 79, 4}, [](const Cells& c) { return c.data(154); }},
      {"U2 5", {kDiv0, kDiv, 79, 5}, [](const Cells& c) { return c.data(155) - Fp(32768); }},
      {"U2 6", {kDiv0, kDiv, 79, 6}, [](const Cells& c) { return c.data(30); }},
      {"U2 7", {kDiv0, kDiv, 79, 7}, [](const Cells& c) { return c.data(32); }},
      {"U3 0", {kDiv0, kDiv, 87, 0}, [](const Cells& c) { return c.data(167) - c.data(168); }},
      // U4 starts with the constant −1 and the two dividend terms it holds from before.
      {"U4 0", {kDiv0, kDivu, 79, 0}, [](const Cells&) { return -Fp(1); }},
      {"U4 1", {kDiv0, kDivu, 79, 1}, [](const Cells& c) { return c.data(150); }},
      {"U4 2", {kDiv0, kDivu, 79, 2}, [](const Cells& c) { return c.data(151) - Fp(32768); }},
      {"U4 3", {kDiv0, kDivu, 79, 3}, [](const Cells& c) { return c.data(152) - Fp(65535); }},
      {"U4 4", {kDiv0, kDivu, 79, 4}, [](const Cells& c) { return c.data(153) - Fp(65535); }},
      {"U4 5", {kDiv0, kDivu, 79, 5}, [](const Cells& c) { return c.data(154); }},
      {"U4 6", {kDiv0, kDivu, 79, 6}, [](const Cells& c) { return c.data(155) - Fp(32768); }},
      {"U4 7", {kDiv0, kDivu, 79, 7}, [](const Cells& c) { return c.data(30); }},
      {"U4 8", {kDiv0, kDivu, 79, 8}, [](const Cells& c) { return c.data(32); }},
      {"U5 0", {kDiv0, kDivu, 88, 0}, [](const Cells& c) { return c.data(167); }},
  });
}

// The remainder arms repeat the division arms but for their funct3 term; U1 is folded in all
// four arms.
TEST(ChainTermsDiv0, RemainderArmsRepeatTheDivisionArms) {
  std::vector<SameCase> cases;
  for (size_t i = 0; i <= 72; ++i) {
    if (i != 1) cases.push_back({"data[27] as data[25]", {kDiv0, kRem, i}, {kDiv0, kDiv, i}});
    if (i >= 2) cases.push_back({"data[28] as data[26]", {kDiv0, kRemu, i}, {kDiv0, kDivu, i}});
  }
  for (size_t i : {73, 79, 87, 89, 90}) cases.push_back({"data[27] as data[25]", {kDiv0, kRem, i}, {kDiv0, kDiv, i}});
  for (size_t i : {73, 79, 88, 90, 91}) cases.push_back({"data[28] as data[26]", {kDiv0, kRemu, i}, {kDiv0, kDivu, i}});
  cases.push_back({"U1 in data[26]", {kDiv0, kDivu, 73}, {kDiv0, kDiv, 73}});
  expect_same(cases);
}

// Terms that are one scratch slot computed earlier: the same slot is the same term wherever
// the arms use it (the data[24] arm and the division arms share many of them).
TEST(ChainTermsDiv0, SharedSlotTerms) {
  const std::vector<std::pair<size_t, size_t>> srai = {
      {32, 32},  {33, 215}, {34, 216}, {35, 217}, {36, 33},  {37, 174}, {38, 218}, {39, 122}, {40, 219},
      {41, 34},  {42, 35},  {43, 220}, {44, 200}, {45, 221}, {46, 36},  {47, 37},  {48, 222}, {49, 201},
      {50, 223}, {51, 38},  {52, 39},  {53, 224}, {54, 129}, {55, 40},  {56, 41},  {57, 225}, {58, 226},
      {59, 227}, {60, 42},  {61, 228}, {62, 229}, {63, 43},  {64, 202}, {65, 230}, {66, 203}, {67, 44},
      {68, 231}, {69, 204}, {70, 45},  {71, 232}, {72, 205}, {73, 47},  {74, 233}, {75, 206}, {76, 48},
      {77, 234}, {78, 49},  {79, 50},  {80, 207}, {81, 51},  {82, 235}, {83, 142}, {84, 52},  {85, 236}};
  const std::vector<std::pair<size_t, size_t>> division = {
      {3, 168},  {4, 171},  {5, 197},  {6, 145},  {7, 198},  {8, 240},  {9, 241},  {10, 21}, {14, 245}, {15, 246},
      {16, 247}, {17, 248}, {18, 249}, {19, 22},  {23, 23},  {24, 172}, {26, 173}, {27, 219}, {28, 24}, {29, 25},
      {31, 174}, {32, 221}, {33, 26},  {34, 27},  {36, 122}, {37, 223}, {38, 28},  {39, 30},  {41, 200}, {42, 31},
      {43, 32},  {47, 33},  {50, 34},  {51, 201}, {53, 129}, {54, 35},  {56, 202}, {57, 36},  {59, 203}, {60, 37},
      {62, 204}, {63, 38},  {65, 39},  {66, 40},  {67, 205}, {68, 41},  {70, 206}, {71, 42}};
  // The Mem0 arm's single-slot terms among them.
  const std::vector<std::pair<size_t, size_t>> mem0 = {{15, 241}, {21, 246}};

  std::map<size_t, std::vector<std::vector<size_t>>> uses;
  for (const auto& [index, slot] : srai) uses[slot].push_back({kDiv0, kSrai, index});
  for (const auto& [index, slot] : division) {
    uses[slot].push_back({kDiv0, kDiv, index});
    uses[slot].push_back({kDiv0, kDivu, index});
  }
  for (const auto& [index, slot] : mem0) uses[slot].push_back({kMem0, index});
  std::vector<SameCase> cases;
  for (const auto& [slot, paths] : uses)
    for (size_t i = 1; i < paths.size(); ++i) cases.push_back({"one slot", paths[i], paths[0]});
  expect_same(cases);
}

TEST(ChainTermsDiv0, EndOfTheArm) {
  // The instruction's result halves against the selected minor arm's value.
  auto result_half = [](const Cells& c, Fp of21, Fp of22, Fp q, Fp r) {
    return c.data(21) * of21 + c.data(22) * of22 + c.data(23) * of21 + c.data(24) * of22 + c.data(25) * q +
           c.data(26) * q + c.data(27) * r + c.data(28) * r;
  };
  auto w = [](const Cells& c, Fp x) { return c.data(162) * (Fp(65535) - x) + x * (Fp(1) - c.data(162)); };
  expect_terms({
      {"Div0 393", {kDiv0, 393}, [](const Cells& c) { return c.data(186) * c.data(187); }},
      {"Div0 395", {kDiv0, 395}, [](const Cells& c) { return c.data(190) + Fp(1); }},
      {"Div0 396", {kDiv0, 396}, [](const Cells& c) { return c.data(194) - Fp(1); }},
      {"Div0 398", {kDiv0, 398}, [](const Cells&) { return Fp(0); }},
      {"Div0 399", {kDiv0, 399}, [](const Cells& c) { return c.data(189) - c.data(188); }},
      {"Div0 400", {kDiv0, 400}, [](const Cells& c) { return c.data(198) - Fp(1); }},
      {"Div0 401", {kDiv0, 401}, [](const Cells& c) { return Fp(1) + c.data(191) - c.data(195) + c.data(199); }},
      {"Div0 402", {kDiv0, 402},
       [=](const Cells& c) {
         return c.data(196) - result_half(c, c.data(162), w(c, c.data(163)), c.data(154), c.data(30));
       }},
      {"Div0 403", {kDiv0, 403},
       [=](const Cells& c) {
         return c.data(197) - result_half(c, c.data(163), w(c, c.data(164)), c.data(155), c.data(32));
       }},
      {"Div0 404", {kDiv0, 404}, [](const Cells& c) { return c.data(200) - Fp(1); }},
      {"Div0 405", {kDiv0, 405}, [](const Cells& c) { return bit_check(c.data(202)); }},
      {"Div0 407", {kDiv0, 407}, [](const Cells& c) { return c.data(203) - Fp(1); }},
      {"Div0 408", {kDiv0, 408}, [](const Cells& c) { return bit_check(c.data(205)); }},
  });
}

TEST(ChainTermsDiv0, Mem0FirstTerms) {
  expect_terms({
      {"Mem0 0", {kMem0, 0}, [](const Cells& c) { return c.data(38) - c.t(149); }},
      {"Mem0 3", {kMem0, 3}, [](const Cells& c) { return two_bit_check(c.data(57)); }},
      {"Mem0 4", {kMem0, 4}, [](const Cells& c) { return c.data(58) - Fp(1); }},
      {"Mem0 6", {kMem0, 6}, [](const Cells& c) { return bit_check(c.data(60)); }},
      {"Mem0 9", {kMem0, 9}, [](const Cells& c) { return c.data(60) * c.data(61); }},
      {"Mem0 10", {kMem0, 10}, [](const Cells& c) { return c.data(60); }},
      {"Mem0 11", {kMem0, 11}, [](const Cells& c) { return c.data(62) - Fp(1); }},
      {"Mem0 13", {kMem0, 13}, [](const Cells& c) { return c.data(57); }},
      {"Mem0 14", {kMem0, 14}, [](const Cells& c) { return c.data(65) + Fp(1); }},
      {"Mem0 16", {kMem0, 16}, [](const Cells& c) { return c.data(70) - c.t(149); }},
      {"Mem0 17", {kMem0, 17}, [](const Cells&) { return Fp(0); }},
      {"Mem0 19", {kMem0, 19}, [](const Cells& c) { return c.data(67) - c.data(71); }},
      {"Mem0 20", {kMem0, 20}, [](const Cells& c) { return c.data(68) - c.data(72); }},
      {"Mem0 22", {kMem0, 22}, [](const Cells& c) { return c.data(66) - c.data(70) + c.data(74) + Fp(1); }},
      {"Mem0 23", {kMem0, 23}, [](const Cells& c) { return c.t(123); }},
      {"Mem0 24", {kMem0, 24}, [](const Cells& c) { return two_bit_check(c.data(42)); }},
      {"Mem0 25", {kMem0, 25}, [](const Cells& c) { return two_bit_check(c.data(43)); }},
      {"Mem0 26", {kMem0, 26}, [](const Cells& c) { return c.t(127) * (Fp(2) - c.data(44)) * (Fp(3) - c.data(44)); }},
      {"Mem0 27", {kMem0, 27}, [](const Cells& c) { return two_bit_check(c.data(45)); }},
      {"Mem0 28", {kMem0, 28}, [](const Cells& c) { return two_bit_check(c.data(46)); }},
      {"Mem0 29", {kMem0, 29}, [](const Cells& c) { return c.t(130); }},
      {"Mem0 30", {kMem0, 30}, [](const Cells& c) { return two_bit_check(c.data(48)); }},
      {"Mem0 31", {kMem0, 31}, [](const Cells& c) { return two_bit_check(c.data(49)); }},
      {"Mem0 32", {kMem0, 32}, [](const Cells& c) { return c.t(133); }},
      {"Mem0 34", {kMem0, 34}, [](const Cells& c) { return two_bit_check(c.data(52)); }},
      {"Mem0 35", {kMem0, 35}, [](const Cells& c) { return two_bit_check(c.data(53)); }},
      {"Mem0 36", {kMem0, 36}, [](const Cells& c) { return two_bit_check(c.data(54)); }},
      {"Mem0 37", {kMem0, 37}, [](const Cells& c) { return bit_check(c.data(55)); }},
      {"Mem0 38", {kMem0, 38},
       [](const Cells& c) {
         return -Fp(32768) * c.data(41) - Fp(8192) * c.data(42) - Fp(2048) * c.data(43) - Fp(512) * c.data(44) -
                Fp(128) * c.data(45) - Fp(32) * c.data(46) - Fp(16) * c.data(47) - Fp(4) * c.data(48) - c.data(49) +
                c.data(72);
       }},
      {"Mem0 39", {kMem0, 39},
       [](const Cells& c) {
         return -Fp(32768) * c.data(50) - Fp(16384) * c.data(51) - Fp(4096) * c.data(52) - Fp(1024) * c.data(53) -
                Fp(128) * c.data(55) - c.data(56) + c.data(71) - c.t(276);
       }},
      {"Mem0 41", {kMem0, 41}, [](const Cells& c) { return c.data(76) + Fp(1); }},
      {"Mem0 42", {kMem0, 42}, [](const Cells& c) { return c.data(80) - Fp(1); }},
      {"Mem0 43", {kMem0, 43}, [](const Cells& c) { return c.data(81) - c.t(149); }},
      {"Mem0 44", {kMem0, 44}, [](const Cells&) { return Fp(0); }},
      {"Mem0 45", {kMem0, 45}, [](const Cells& c) { return c.data(75) - c.data(86); }},
      {"Mem0 46", {kMem0, 46}, [](const Cells& c) { return c.data(78) - c.data(82); }},
      {"Mem0 47", {kMem0, 47}, [](const Cells& c) { return c.data(79) - c.data(83); }},
      {"Mem0 48", {kMem0, 48}, [](const Cells& c) { return c.data(84) - Fp(1); }},
      {"Mem0 50", {kMem0, 50}, [](const Cells& c) { return c.data(87) - Fp(1); }},
      {"Mem0 51", {kMem0, 51}, [](const Cells& c) { return bit_check(c.data(89)); }},
      {"Mem0 52", {kMem0, 52},
       [](const Cells& c) {
         return Fp(63488) * c.data(41) + Fp(512) * c.data(42) + Fp(128) * c.data(43) + Fp(32) * c.data(44) +
                Fp(8) * c.data(45) + Fp(2) * c.data(46) + c.data(47) + c.data(82) - c.data(88) - Fp(65536) * c.data(89);
       }},
      {"Mem0 55", {kMem0, 55},
       [](const Cells& c) {
         return Fp(65535) * c.data(41) + c.data(83) + c.data(89) - c.data(91) - Fp(65536) * c.data(92);
       }},
      {"Mem0 58", {kMem0, 58}, [](const Cells& c) { return c.data(95) - Fp(1); }},
      {"Mem0 62", {kMem0, 62}, [](const Cells& c) { return c.data(91) * c.data(97); }},
      {"Mem0 63", {kMem0, 63}, [](const Cells& c) { return c.data(97) * c.data(98); }},
      {"Mem0 64", {kMem0, 64}, [](const Cells& c) { return c.data(97); }},
      {"Mem0 66", {kMem0, 66},
       [](const Cells& c) { return -c.data(88) + c.data(93) + Fp(2) * c.data(94) + Fp(4) * c.data(100); }},
      {"Mem0 67", {kMem0, 67}, [](const Cells& c) { return c.data(102) + Fp(1); }},
      {"Mem0 68", {kMem0, 68}, [](const Cells& c) { return c.data(106) - Fp(1); }},
      {"Mem0 69", {kMem0, 69}, [](const Cells& c) { return c.data(107) - c.t(149); }},
  });
}

// The Mem1 arm begins with the Mem0 arm's first 40 terms.
TEST(ChainTermsDiv0, Mem1SharesMem0Prefix) {
  std::vector<SameCase> cases;
  for (size_t i = 0; i < 40; ++i) cases.push_back({"Mem1 as Mem0", {kMem1, i}, {kMem0, i}});
  expect_same(cases);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
