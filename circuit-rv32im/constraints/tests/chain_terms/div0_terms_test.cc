// The Div0 arm's explicit terms (the division and remainder instructions, the end of OpSRAI)
// and the first terms of the Mem0 arm that follows it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"

namespace ornix::chain_terms::rv32im {
namespace {

// The scratch slots of the earlier parts that the Div0 and Mem0 terms read, with the values
// their writers store.
BaseExpr bit_of(size_t column) { return [=](const Cells& c) { return bit_check(c.data(column)); }; }
// Subtracts one from the column, so the slot is zero exactly when the column holds 1; a column
// holding 3 gives 2.
BaseExpr less_one(size_t column) { return [=](const Cells& c) { return c.data(column) - Fp(1); }; }
// The complement of less_one: for a column holding 0 or 1 this gives 1 or 0, so it flips a
// selector bit.
BaseExpr one_less(size_t column) { return [=](const Cells& c) { return Fp(1) - c.data(column); }; }
// Scales the column by k; times(65536, c) with the column at 3 gives 196608, which moves a 16-bit
// half into the upper half of a sum.
BaseExpr times(uint32_t k, size_t column) { return [=](const Cells& c) { return Fp(k) * c.data(column); }; }

// The immediately invoked lambda fills SlotTable::instance() once, when this file's globals are
// initialized; the const bool exists only to hold its result, and the lambda always returns true.
const bool kSlots = [] {
  auto& table = SlotTable::instance();
  // Each registration is tagged "Div0" and takes the expression by move; the slot number is the
  // key that later c.t(slot) lookups in the expectations name.
  auto add = [&](size_t slot, BaseExpr e) { table.add(slot, std::move(e), "Div0"); };
  // Bit checks: slots 0-11, 13-28, 30-45 and 47-62 of data[136..147], [148..163], [164..179]
  // and [180..195].
  for (size_t s = 0; s <= 11; ++s) add(s, bit_of(136 + s));
  // The offset drops by one because slot 12 is skipped, so the columns stay contiguous: slot 13
  // reads data[148] and slot 28 reads data[163].
  for (size_t s = 13; s <= 28; ++s) add(s, bit_of(135 + s));
  // Slot 29 is skipped as well, so the offset drops again: slot 30 reads data[164] and slot 45
  // reads data[179].
  for (size_t s = 30; s <= 45; ++s) add(s, bit_of(134 + s));
  // With slot 46 skipped, slot 47 reads data[180] and slot 62 reads data[195], closing the four
  // bit-check runs.
  for (size_t s = 47; s <= 62; ++s) add(s, bit_of(133 + s));
  // Single bit checks as (slot, column) pairs; slots 123, 127, 130, 133 and 135 reappear as Mem0
  // slot terms and in Mem0 term 26.
  const std::pair<size_t, size_t> bits[] = {{123, 41}, {127, 44}, {130, 47}, {133, 50}, {135, 51},
                                            {278, 92}, {279, 93}, {280, 94}, {282, 97}};
  // Structured bindings unpack each (slot, column) pair; the order of registration does not change
  // which slot holds which value.
  for (const auto& [slot, column] : bits) add(slot, bit_of(column));
  // Slots holding column minus one; several of them (219, 221, 223) reappear as whole terms, and
  // slot 219 also sits inside slot 303 and Mem0 term 49.
  const std::pair<size_t, size_t> less[] = {
      {122, 39}, {129, 45}, {142, 59}, {145, 63}, {168, 29}, {171, 31}, {172, 33}, {173, 35}, {174, 37},
      {179, 165}, {184, 119}, {197, 61}, {198, 65}, {200, 41}, {201, 43}, {202, 47}, {203, 49}, {204, 51},
      {205, 53}, {206, 55}, {207, 57}, {240, 67}, {241, 69}, {245, 71}, {246, 73}, {247, 75}, {248, 77},
      {249, 79}, {219, 81}, {221, 83}, {223, 85}, {277, 90}, {284, 99}};
  // For example slot 219 becomes data[81] - 1, so a term written as c.t(219) - data[77] equals
  // data[81] - 1 - data[77].
  for (const auto& [slot, column] : less) add(slot, less_one(column));
  // Slots holding one minus a column; slot 195 is 1 - data[157] and slot 269 is 1 - data[168],
  // which the signed division rows use to choose between a value and its offset form.
  const std::pair<size_t, size_t> complement[] = {{139, 51}, {190, 147}, {192, 154}, {193, 155}, {194, 156},
                                                  {195, 157}, {196, 158}, {208, 181}, {209, 184}, {211, 162},
                                                  {213, 182}, {214, 185}, {269, 168}, {271, 173}, {273, 176},
                                                  {275, 186}, {283, 97}};
  // Slot 271 is 1 - data[173], so the selector t(271) - data[174] used for U3 and U5 equals 1 -
  // data[173] - data[174].
  for (const auto& [slot, column] : complement) add(slot, one_less(column));
  // Slots holding a column scaled by 65536; slot 268 is 65536 * data[169] and slot 270 is 65536 *
  // data[172], the high carries in rows 55 and 64.
  const std::pair<size_t, size_t> high[] = {{256, 82}, {261, 84}, {266, 86}, {268, 169}, {270, 172}};
  // Each pair is registered with the same multiplier, so changing one column here moves the carry
  // that every row reading that slot subtracts.
  for (const auto& [slot, column] : high) add(slot, times(65536, column));
  add(149, times(2, 0));  // the memory words' cycle
  // Slot 80 is always one more than slot 149: with data[0] at 5, slot 149 holds 10 and slot 80
  // holds 11, which Mem0 terms 0 and 1 compare against data[38] and data[40].
  add(80, [](const Cells& c) { return Fp(2) * c.data(0) + Fp(1); });
  // The cycle inputs and the register file's word address.
  add(79, [](const Cells& c) { return Fp(1073725472) - Fp(32) * mode(c); });
  // The program counter's low half as the pc_lo shorthand gives it; slot 92 and Mem0 term 12 build
  // on it.
  add(91, pc_lo);
  // The low half advanced by four; Div0 term 406 splits this sum into data[201] and a carry in
  // data[202] weighted by 65536.
  add(92, [](const Cells& c) { return pc_lo(c) + Fp(4); });
  // The high half as given by pc_hi; Div0 term 409 adds it to the carry from term 406.
  add(94, pc_hi);
  // The high half scaled by 16384; Mem0 term 18 requires data[64] - data[63] to equal it.
  add(152, [](const Cells& c) { return Fp(16384) * pc_hi(c); });
  // The cycle state less 48; Mem0 term 2 reads this slot as a whole term.
  add(150, [](const Cells& c) { return cycle_state(c) - Fp(48); });
  // Slot 151 equals slot 281 minus pc_hi, so the two slots differ by exactly the program counter's
  // high half.
  add(151, [](const Cells& c) { return Fp(16384) * mode(c) + Fp(49151) - pc_hi(c); });
  // Read by Mem0 term 59, which requires data[91] + data[96] to equal it.
  add(281, [](const Cells& c) { return Fp(16384) * mode(c) + Fp(49151); });
  // The instruction's fields.
  add(238, [](const Cells& c) { return Fp(4) * c.data(101) + c.data(102); });  // funct3
  // Weights 64, 16, 4 and 1 over data[91..94]: the values 0, 2, 0, 0 give 32, which SRAI's funct7
  // term expects, and 0, 0, 0, 1 give 1, which the division arms expect.
  add(239, [](const Cells& c) {                                                 // funct7
    return Fp(64) * c.data(91) + Fp(16) * c.data(92) + Fp(4) * c.data(93) + c.data(94);
  });
  // Weights 8, 2 and 1 over data[103..105]; Div0 terms 391, 392 and 394 multiply this value by
  // data[187], data[186] and slot 275.
  add(274, [](const Cells& c) { return Fp(8) * c.data(103) + Fp(2) * c.data(104) + c.data(105); });  // rd
  // The byte sums and byte products of quotient (data[62..68]) and divisor (data[72..78]).
  add(242, [](const Cells& c) { return c.data(62) + Fp(256) * c.data(64); });
  // Slot 243 plus 32768 * data[156] is what division row 12 requires data[155] to be, so the byte
  // sums tie the halves to their bytes.
  add(243, [](const Cells& c) { return c.data(66) + Fp(128) * c.data(70); });
  // Row 13 requires data[68] to equal 128 * data[156] plus this slot, data[70] scaled by
  // Cells::inv_pow2(1).
  add(244, [](const Cells& c) { return Cells::inv_pow2(1) * c.data(70); });
  // The divisor's counterpart of slot 242, compared with data[152] by division row 20.
  add(250, [](const Cells& c) { return c.data(72) + Fp(256) * c.data(74); });
  // Counterpart of slot 243; row 21 requires data[153] - 32768 * data[157] to equal it.
  add(251, [](const Cells& c) { return c.data(76) + Fp(128) * c.data(80); });
  // Counterpart of slot 244; row 22 compares data[78] - 128 * data[157] with it.
  add(252, [](const Cells& c) { return Cells::inv_pow2(1) * c.data(80); });
  // Each entry is (slot, (quotient column, divisor column)); slot 254 holds data[62] * data[72],
  // and rows 30 to 44 add these slots.
  const std::array<std::pair<size_t, std::pair<size_t, size_t>>, 8> products = {{
      {254, {62, 72}}, {257, {62, 76}}, {258, {64, 74}}, {259, {66, 72}},
      {262, {64, 78}}, {263, {66, 76}}, {264, {68, 74}}, {267, {68, 78}}}};
  // The init-capture copies the pair into the lambda because the products array is local to the
  // registering lambda and would be gone when the expression is evaluated.
  for (const auto& [slot, f] : products)
    add(slot, [f = f](const Cells& c) { return c.data(f.first) * c.data(f.second); });
  // Slot 255 holds the two cross products of the lowest and next bytes, scaled by 256; row 30 adds
  // it to slot 254.
  add(255, [](const Cells& c) { return Fp(256) * (c.data(64) * c.data(72) + c.data(62) * c.data(74)); });
  // Slot 260 sums the four cross products whose byte indices add to the same position, scaled by
  // 256, for row 35.
  add(260, [](const Cells& c) {
    return Fp(256) * (c.data(68) * c.data(72) + c.data(66) * c.data(74) + c.data(64) * c.data(76) +
                      c.data(62) * c.data(78));
  });
  // Slot 265 takes the two highest cross products, scaled by 256, for row 40 of both division
  // arms.
  add(265, [](const Cells& c) { return Fp(256) * (c.data(68) * c.data(76) + c.data(66) * c.data(78)); });
  // Slot 272 is data[151] less 32768; U2's term 1 reads it.
  add(272, [](const Cells& c) { return c.data(151) - Fp(32768); });
  // The three SRAI sub-sum selectors data[182], data[183] and this slot always add to one, so
  // setting either data column to 1 with the other 0 makes this selector 0.
  add(237, [](const Cells& c) { return Fp(1) - c.data(182) - c.data(183); });
  // Slot 276 is subtracted at the end of Mem0 term 39.
  add(276, times(256, 54));

  // What this stretch of the chain stores for later parts.
  add(285, [](const Cells& c) { return c.data(101) - c.data(100) - Fp(16384) * c.data(91); });
  // Weights 4 and 1 over data[51..52], the same shape as the funct3 field built in slot 238.
  add(288, [](const Cells& c) { return Fp(4) * c.data(51) + c.data(52); });
  // Same 8, 2, 1 shape as the rd field but over data[53..55].
  add(290, [](const Cells& c) { return Fp(8) * c.data(53) + Fp(2) * c.data(54) + c.data(55); });
  // Its first four weights match the start of Mem0 term 52, which goes on with 8, 2 and 1 over
  // data[45..47].
  add(295, [](const Cells& c) {
    return Fp(63488) * c.data(41) + Fp(512) * c.data(42) + Fp(128) * c.data(43) + Fp(32) * c.data(44);
  });
  // The register number from data[48..50], the same sum that slot 298 and Mem0 term 40 start from.
  add(296, [](const Cells& c) { return Fp(8) * c.data(48) + Fp(2) * c.data(49) + c.data(50); });
  // The same shape over data[45..47].
  add(297, [](const Cells& c) { return Fp(8) * c.data(45) + Fp(2) * c.data(46) + c.data(47); });
  // Slot 298 is slot 296 plus slot 79; Mem0 term 40 is this value minus data[86].
  add(298, [](const Cells& c) { return Fp(8) * c.data(48) + Fp(2) * c.data(49) + c.data(50) + c.t(79); });
  add(299, less_one(80));
  // The same value as Mem0 term 43, data[81] against twice data[0].
  add(300, [](const Cells& c) { return c.data(81) - c.t(149); });
  // Matches Mem0 term 46; slot 302 below matches term 47.
  add(301, [](const Cells& c) { return c.data(78) - c.data(82); });
  add(302, [](const Cells& c) { return c.data(79) - c.data(83); });
  // Since slot 219 is data[81] - 1, this slot equals data[81] - 1 - data[77].
  add(303, [](const Cells& c) { return c.t(219) - c.data(77); });
  add(304, less_one(95));
  // data[41] scaled by 65535, the weight that Mem0 term 55 gives it.
  add(305, times(65535, 41));
  add(313, [](const Cells& c) { return c.data(65) + Fp(1); });
  add(314, less_one(70));
  add(315, [](const Cells& c) { return c.data(68) - c.data(72); });
  add(323, less_one(62));
  add(421, less_one(87));
  // The same value as Div0 term 397.
  add(432, [](const Cells& c) { return c.data(195) - c.t(80); });
  // The bit check and complement of data[202], the carry Div0 term 406 splits off and term 409
  // adds back.
  add(433, bit_of(202));
  add(434, one_less(202));
  const size_t checked[] = {42, 43, 45, 46, 48, 49, 52, 53, 54, 55};
  // Slots 708 to 717 follow the checked list in order, so slot 712 checks data[48] and slot 717
  // checks data[55].
  for (size_t i = 0; i < 10; ++i) add(708 + i, bit_of(checked[i]));
  add(718, bit_of(57));
  add(719, bit_of(60));
  add(732, bit_of(89));
  add(946, bit_of(205));
  // Slots 979 and 981 hold the 65536 carries that division rows 69 and 72 subtract.
  add(979, times(65536, 175));
  add(981, times(65536, 176));
  add(989, less_one(84));
  // The same product as Div0 term 393.
  add(999, [](const Cells& c) { return c.data(186) * c.data(187); });
  // Reaching this line means every add above has run.
  return true;
}();

// The Div0 arm is folded into the sum over the arms at weight 414; its minor arms at 310
// (data[24], OpSRAI), 350, 353, 359 and 387 (data[25] to data[28]: DIV, DIVU, REM, REMU).
constexpr size_t kDiv0 = 414;
// Weights inside the Div0 arm for the five minor arms, used as the second index of each path.
constexpr size_t kSrai = 310, kDiv = 350, kDivu = 353, kRem = 359, kRemu = 387;
// The Mem0 and Mem1 arms, at 417 and 418.
constexpr size_t kMem0 = 417, kMem1 = 418;

// Each case pairs a path of nested indices, arm then minor arm then sub-sum, with the cell
// expression expected as that block's selector.
TEST(ChainTermsDiv0, ArmSelectors) {
  // U1 and U2 use data[173] and data[174] in both signed and unsigned arms; U3 and U5 use t(271) -
  // data[174], so with data[173] at 1 and data[174] at 0 their selector is 0.
  expect_blocks({
      {"Div0 arm", {kDiv0}, [](const Cells& c) { return c.data(5); }},
      {"data[24] arm", {kDiv0, kSrai}, [](const Cells& c) { return c.data(24); }},
      {"data[25] arm", {kDiv0, kDiv}, [](const Cells& c) { return c.data(25); }},
      {"data[26] arm", {kDiv0, kDivu}, [](const Cells& c) { return c.data(26); }},
      {"data[27] arm", {kDiv0, kRem}, [](const Cells& c) { return c.data(27); }},
      {"data[28] arm", {kDiv0, kRemu}, [](const Cells& c) { return c.data(28); }},
      {"data[24] sub-sum 86", {kDiv0, kSrai, 86}, [](const Cells& c) { return c.data(182); }},
      {"data[24] sub-sum 92", {kDiv0, kSrai, 92}, [](const Cells& c) { return c.data(183); }},
      {"data[24] sub-sum 101", {kDiv0, kSrai, 101}, [](const Cells& c) { return c.t(237); }},
      {"U1 in data[25]", {kDiv0, kDiv, 73}, [](const Cells& c) { return c.data(173); }},
      {"U2 in data[25]", {kDiv0, kDiv, 79}, [](const Cells& c) { return c.data(174); }},
      {"U1 in data[26]", {kDiv0, kDivu, 73}, [](const Cells& c) { return c.data(173); }},
      {"U4 in data[26]", {kDiv0, kDivu, 79}, [](const Cells& c) { return c.data(174); }},
      {"U3 in data[25]", {kDiv0, kDiv, 87}, [](const Cells& c) { return c.t(271) - c.data(174); }},
      {"U5 in data[26]", {kDiv0, kDivu, 88}, [](const Cells& c) { return c.t(271) - c.data(174); }},
      {"Mem0 arm", {kMem0}, [](const Cells& c) { return c.data(6); }},
      {"Mem1 arm", {kMem1}, [](const Cells& c) { return c.data(7); }},
  });
}

// Terms 0 to 2 fix opcode, funct3 and funct7; the funct3 term rebuilds slot 238 inline, and funct7
// data[91..94] at 0, 2, 0, 0 makes term 2 zero.
TEST(ChainTermsDiv0, SraiArm) {
  // Sub-sum 92's only listed term is the constant -1, the same whatever the cells hold.
  expect_terms({
      {"data[24] opcode", {kDiv0, kSrai, 0}, [](const Cells& c) { return c.data(106) - Fp(19); }},
      {"data[24] funct3", {kDiv0, kSrai, 1}, [](const Cells& c) { return Fp(4) * c.data(101) + c.data(102) - Fp(5); }},
      {"data[24] funct7", {kDiv0, kSrai, 2}, [](const Cells& c) { return c.t(239) - Fp(32); }},
      {"sub-sum 86 term 2", {kDiv0, kSrai, 86, 2},
       [](const Cells& c) { return c.data(34) + c.data(162) * (c.data(150) - Fp(65535)) - c.data(150) * c.t(211); }},
      {"sub-sum 86 term 3", {kDiv0, kSrai, 86, 3},
       [](const Cells& c) { return c.data(36) + c.data(162) * (c.data(151) - Fp(65535)) - c.data(151) * c.t(211); }},
      {"sub-sum 86 term 0", {kDiv0, kSrai, 86, 0}, [](const Cells& c) { return c.data(160); }},
      {"sub-sum 86 term 1", {kDiv0, kSrai, 86, 1}, [](const Cells& c) { return c.data(161); }},
      {"sub-sum 86 term 4", {kDiv0, kSrai, 86, 4}, [](const Cells& c) { return c.data(163) - Fp(65535); }},
      {"sub-sum 86 term 5", {kDiv0, kSrai, 86, 5}, [](const Cells& c) { return c.data(164) - Fp(65535); }},
      {"sub-sum 92 term 0", {kDiv0, kSrai, 92, 0}, [](const Cells&) { return -Fp(1); }},
      {"sub-sum 101 term 0", {kDiv0, kSrai, 101, 0}, [](const Cells& c) { return c.data(176); }},
      {"sub-sum 101 term 1", {kDiv0, kSrai, 101, 1}, [](const Cells& c) { return c.t(214) - Fp(1); }},
  });
}

// The arm-specific rows go into cases first; the rows shared by DIV and DIVU are appended from
// both before one expect_terms call.
TEST(ChainTermsDiv0, DivisionArms) {
  std::vector<TermCase> cases = {
      {"data[25] opcode", {kDiv0, kDiv, 0}, [](const Cells& c) { return c.data(106) - Fp(51); }},
      {"data[25] funct3", {kDiv0, kDiv, 1}, [](const Cells& c) { return c.t(238) - Fp(4); }},
      {"data[26] opcode", {kDiv0, kDivu, 0}, [](const Cells& c) { return c.data(106) - Fp(51); }},
      {"data[26] funct3", {kDiv0, kDivu, 1}, [](const Cells& c) { return c.t(238) - Fp(5); }},
      {"data[27] funct3", {kDiv0, kRem, 1}, [](const Cells& c) { return c.t(238) - Fp(6); }},
      {"data[28] funct3", {kDiv0, kRemu, 1}, [](const Cells& c) { return c.t(238) - Fp(7); }},
      // The signed arm's rows with the top bits, and the unsigned arm's.
      {"data[25] funct7", {kDiv0, kDiv, 2}, [](const Cells& c) { return c.t(239) - Fp(1); }},
      {"data[26] funct7", {kDiv0, kDivu, 2}, [](const Cells& c) { return c.t(239) - Fp(1); }},
      {"data[25] row 40", {kDiv0, kDiv, 40},
       [](const Cells& c) {
         // The signed row 40 differs from the unsigned one only by 65535 * data[158] and the two
         // products data[156] * t(250) and data[157] * t(242).
         return Fp(131072) - c.data(40) + c.data(84) + Fp(65535) * c.data(158) + Fp(256) * c.data(161) +
                Fp(512) * c.data(162) - Fp(1 << 24) * c.data(163) - Fp(1 << 25) * c.data(164) + c.t(262) + c.t(263) +
                c.t(264) + c.t(265) - c.t(266) - c.data(156) * c.t(250) - c.data(157) * c.t(242);
       }},
      {"data[26] row 40", {kDiv0, kDivu, 40},
       [](const Cells& c) {
         // The unsigned row 40 is the signed one without the data[158], data[156] and data[157]
         // terms.
         return Fp(131072) - c.data(40) + c.data(84) + Fp(256) * c.data(161) + Fp(512) * c.data(162) -
                Fp(1 << 24) * c.data(163) - Fp(1 << 25) * c.data(164) + c.t(262) + c.t(263) + c.t(264) + c.t(265) -
                c.t(266);
       }},
      {"data[25] row 44", {kDiv0, kDiv, 44},
       [](const Cells& c) {
         // Whole row scaled by Cells::inv_pow2(16); here the sign corrections multiply data[156]
         // and data[157] by rebuilt halves rather than slots 250 and 242.
         return Cells::inv_pow2(16) *
                (Fp(131070) - c.data(42) + c.data(86) + Fp(65535) * c.data(158) + Fp(256) * c.data(163) +
                 Fp(512) * c.data(164) - Fp(65536) * c.data(165) - Fp(131072) * c.data(166) + c.t(267) -
                 c.data(156) * (c.data(76) + Fp(256) * c.data(78)) - c.data(157) * (c.data(66) + Fp(256) * c.data(68)));
       }},
      {"data[26] row 44", {kDiv0, kDivu, 44},
       [](const Cells& c) {
         // Unsigned row 44, again without data[158] and the two sign-correction products.
         return Cells::inv_pow2(16) * (Fp(131070) - c.data(42) + c.data(86) + Fp(256) * c.data(163) +
                                       Fp(512) * c.data(164) - Fp(65536) * c.data(165) - Fp(131072) * c.data(166) +
                                       c.t(267));
       }},
      {"data[25] row 55", {kDiv0, kDiv, 55},
       [](const Cells& c) {
         // With t(195) = 1 - data[157], data[157] at 0 leaves data[152], the unsigned row 55's
         // value, and at 1 gives 65536 - data[152].
         return -c.data(46) - c.t(268) + c.data(152) * c.t(195) + c.data(157) * (Fp(65536) - c.data(152));
       }},
      {"data[25] row 58", {kDiv0, kDiv, 58},
       [](const Cells& c) {
         // The same choice on data[157], with 65535 in place of 65536: data[157] at 0 gives the
         // unsigned row 58.
         return c.data(169) - c.data(48) - Fp(65536) * c.data(170) + c.data(153) * c.t(195) +
                c.data(157) * (Fp(65535) - c.data(153));
       }},
      {"data[25] row 61", {kDiv0, kDiv, 61},
       [](const Cells& c) {
         // Here data[168] chooses, through t(269) = 1 - data[168]: at 0 the row reads data[30], at
         // 1 it reads 65536 - data[30].
         return -c.data(50) - Fp(65536) * c.data(171) + c.data(30) * c.t(269) + c.data(168) * (Fp(65536) - c.data(30));
       }},
      {"data[25] row 64", {kDiv0, kDiv, 64},
       [](const Cells& c) {
         // The same choice on data[168] with 65535; data[168] at 0 turns this into the unsigned
         // row 64.
         return c.data(171) - c.data(52) - c.t(270) + c.data(32) * c.t(269) + c.data(168) * (Fp(65535) - c.data(32));
       }},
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
      {12, [](const Cells& c) { return c.data(155) - Fp(32768) * c.data(156) - c.t(243); }},
      {13, [](const Cells& c) { return c.data(68) - Fp(128) * c.data(156) - c.t(244); }},
      {20, [](const Cells& c) { return c.data(152) - c.t(250); }},
      {21, [](const Cells& c) { return c.data(153) - Fp(32768) * c.data(157) - c.t(251); }},
      {22, [](const Cells& c) { return c.data(78) - Fp(128) * c.data(157) - c.t(252); }},
      {30, [](const Cells& c) {
         return c.data(30) - c.data(36) - Fp(1 << 24) * c.data(159) - Fp(1 << 25) * c.data(160) + c.t(254) + c.t(255) -
                c.t(256);
       }},
      {35, [](const Cells& c) {
         return c.data(32) - c.data(38) + c.data(82) + Fp(256) * c.data(159) + Fp(512) * c.data(160) -
                Fp(1 << 24) * c.data(161) - Fp(1 << 25) * c.data(162) + c.t(257) + c.t(258) + c.t(259) + c.t(260) -
                c.t(261);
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
  // Each shared row is added twice under the same name, once per arm, so a failure is told apart
  // only by its path.
  for (const auto& [index, e] : both) {
    cases.push_back({"data[25] row", {kDiv0, kDiv, index}, e});
    cases.push_back({"data[26] row", {kDiv0, kDivu, index}, e});
  }
  // Runs every case built above in one call.
  expect_terms(cases);
}

// Sub-sums U1 to U5 are checked term by term; U3 and U5 end with t(273) - 1, which is -data[176]
// because slot 273 is 1 - data[176].
TEST(ChainTermsDiv0, SpecialCaseSubSums) {
  // U2 term 1 reads slot 272, data[151] - 32768, the same offset that U2 term 5 and U4 term 6
  // apply to data[155].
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
      {"U3 1", {kDiv0, kDiv, 87, 1}, [](const Cells& c) { return c.t(273) - Fp(1); }},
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
      {"U5 1", {kDiv0, kDivu, 88, 1}, [](const Cells& c) { return c.t(273) - Fp(1); }},
  });
}

// OpSRAI's terms from 32 on and its three special-case arms are those of OpSRA (data[22], at
// 180): the same values, and the same arm sums closed again under the same conditions.
TEST(ChainTermsDiv0, SraiRepeatsSra) {
  // Each SameCase names two paths whose terms are expected to agree.
  std::vector<SameCase> cases;
  // Every SRAI term from 32 to 85 is paired with the same index under weight 180.
  for (size_t i = 32; i <= 85; ++i) cases.push_back({"OpSRAI as OpSRA", {kDiv0, kSrai, i}, {kDiv0, 180, i}});
  // The three sub-sum indices are paired whole, including the arm sums they close.
  for (size_t i : {86, 92, 101}) cases.push_back({"OpSRAI arm as OpSRA's", {kDiv0, kSrai, i}, {kDiv0, 180, i}});
  // One stored value is OpSRL's term 30 and OpSRA's term 33.
  cases.push_back({"OpSRL's term", {kDiv0, 79, 30}, {kDiv0, 180, 33}});
  // The last case compares two paths under weights 79 and 180 at different indices, 30 and 33.
  expect_same(cases);
}

// The remainder arms repeat the division arms but for their funct3 term; U1 is folded in all
// four arms.
TEST(ChainTermsDiv0, RemainderArmsRepeatTheDivisionArms) {
  // Cases compare the remainder arms with the division arms index by index.
  std::vector<SameCase> cases;
  for (size_t i = 0; i <= 72; ++i) {
    // Term 1 is left out for data[27] because its funct3 target is 6 against 4 for data[25].
    if (i != 1) cases.push_back({"data[27] as data[25]", {kDiv0, kRem, i}, {kDiv0, kDiv, i}});
    // For data[28] both terms 0 and 1 are left out; only indices from 2 are compared.
    if (i >= 2) cases.push_back({"data[28] as data[26]", {kDiv0, kRemu, i}, {kDiv0, kDivu, i}});
  }
  // Beyond 72 only the listed indices are compared: the signed arms end with U1, U2, U3 and rows
  // 89 and 90.
  for (size_t i : {73, 79, 87, 89, 90}) cases.push_back({"data[27] as data[25]", {kDiv0, kRem, i}, {kDiv0, kDiv, i}});
  // The unsigned arms end with U1, U4, U5 and rows 90 and 91, one index later than the signed
  // ones.
  for (size_t i : {73, 79, 88, 90, 91}) cases.push_back({"data[28] as data[26]", {kDiv0, kRemu, i}, {kDiv0, kDivu, i}});
  // Together with the two loops above, this ties U1 in all four arms to the same block.
  cases.push_back({"U1 in data[26]", {kDiv0, kDivu, 73}, {kDiv0, kDiv, 73}});
  expect_same(cases);
}

// Terms that are one scratch slot computed earlier (the data[24] arm and the division arms share
// many of them). Slots 215 to 236 but 219, 221 and 223 hold OpSRA's terms, which the test above
// compares whole.
TEST(ChainTermsDiv0, SlotTerms) {
  // Pairs of (term index in the SRAI arm, slot that term equals).
  const std::vector<std::pair<size_t, size_t>> srai = {
      {32, 32},  {33, 215}, {34, 216}, {35, 217}, {36, 33},  {37, 174}, {38, 218}, {39, 122}, {40, 219},
      {41, 34},  {42, 35},  {43, 220}, {44, 200}, {45, 221}, {46, 36},  {47, 37},  {48, 222}, {49, 201},
      {50, 223}, {51, 38},  {52, 39},  {53, 224}, {54, 129}, {55, 40},  {56, 41},  {57, 225}, {58, 226},
      {59, 227}, {60, 42},  {61, 228}, {62, 229}, {63, 43},  {64, 202}, {65, 230}, {66, 203}, {67, 44},
      {68, 231}, {69, 204}, {70, 45},  {71, 232}, {72, 205}, {73, 47},  {74, 233}, {75, 206}, {76, 48},
      {77, 234}, {78, 49},  {79, 50},  {80, 207}, {81, 51},  {82, 235}, {83, 142}, {84, 52},  {85, 236}};
  // Pairs checked in both the DIV and DIVU arms.
  const std::vector<std::pair<size_t, size_t>> division = {
      {3, 168},  {4, 171},  {5, 197},  {6, 145},  {7, 198},  {8, 240},  {9, 241},  {10, 21}, {14, 245}, {15, 246},
      {16, 247}, {17, 248}, {18, 249}, {19, 22},  {23, 23},  {24, 172}, {26, 173}, {27, 219}, {28, 24}, {29, 25},
      {31, 174}, {32, 221}, {33, 26},  {34, 27},  {36, 122}, {37, 223}, {38, 28},  {39, 30},  {41, 200}, {42, 31},
      {43, 32},  {47, 33},  {50, 34},  {51, 201}, {53, 129}, {54, 35},  {56, 202}, {57, 36},  {59, 203}, {60, 37},
      {62, 204}, {63, 38},  {65, 39},  {66, 40},  {67, 205}, {68, 41},  {70, 206}, {71, 42}};
  // Mem0 paths have only two levels, the arm and the term index.
  const std::vector<std::pair<size_t, size_t>> mem0 = {{2, 150},  {15, 241}, {21, 246}, {23, 123}, {29, 130},
                                                       {32, 133}, {33, 135}, {53, 277}, {54, 278}, {56, 279},
                                                       {57, 280}, {60, 282}, {65, 284}};

  std::vector<TermCase> terms;
  // Slots 215 to 236 are skipped except 219, 221 and 223, which this file registers; so term 33
  // with slot 215 is dropped while term 40 with slot 219 is checked.
  auto slot_term = [&](std::vector<size_t> path, size_t slot) {
    const bool sra_term = slot >= 215 && slot <= 236 && slot != 219 && slot != 221 && slot != 223;
    if (!sra_term) terms.push_back({"slot term", path, [slot](const Cells& c) { return c.t(slot); }});
  };
  for (const auto& [index, slot] : srai) slot_term({kDiv0, kSrai, index}, slot);
  // Each division pair yields two cases, one for DIV and one for DIVU.
  for (const auto& [index, slot] : division) {
    slot_term({kDiv0, kDiv, index}, slot);
    slot_term({kDiv0, kDivu, index}, slot);
  }
  for (const auto& [index, slot] : mem0) slot_term({kMem0, index}, slot);
  // The skipped pairs leave no case behind, so this call checks only the kept ones.
  expect_terms(terms);
}

// The closing terms of the Div0 arm, after its minor arms.
TEST(ChainTermsDiv0, EndOfTheArm) {
  // The instruction's result halves against the selected minor arm's value.
  auto result_half = [](const Cells& c, Fp of21, Fp of22, Fp q, Fp r) {
    // Each selector column data[21..28] picks one value: data[25] at 1 with the rest 0 gives q,
    // data[27] at 1 gives r.
    return c.data(21) * of21 + c.data(22) * of22 + c.data(23) * of21 + c.data(24) * of22 + c.data(25) * q +
           c.data(26) * q + c.data(27) * r + c.data(28) * r;
  };
  // Chooses on data[162]: at 0 it returns x, at 1 it returns 65535 - x, so x = 5 gives 65530.
  auto w = [](const Cells& c, Fp x) { return c.data(162) * (Fp(65535) - x) + x * (Fp(1) - c.data(162)); };
  // Cases are listed out of index order; the path, not the position, says which term each checks.
  expect_terms({
      {"Div0 390", {kDiv0, 390}, [](const Cells& c) { return c.t(53); }},
      {"Div0 391", {kDiv0, 391}, [](const Cells& c) { return c.data(187) * c.t(274) - c.t(275); }},
      {"Div0 392", {kDiv0, 392}, [](const Cells& c) { return c.data(186) * c.t(274); }},
      {"Div0 394", {kDiv0, 394},
       [](const Cells& c) { return Fp(64) - c.data(188) + c.t(79) - Fp(64) * c.t(275) + c.t(274) * c.t(275); }},
      {"Div0 397", {kDiv0, 397}, [](const Cells& c) { return c.data(195) - c.t(80); }},
      {"Div0 406", {kDiv0, 406}, [](const Cells& c) { return c.t(92) - c.data(201) - Fp(65536) * c.data(202); }},
      {"Div0 409", {kDiv0, 409},
       [](const Cells& c) { return c.data(202) - c.data(204) - Fp(65536) * c.data(205) + c.t(94); }},
      {"Div0 393", {kDiv0, 393}, [](const Cells& c) { return c.data(186) * c.data(187); }},
      {"Div0 395", {kDiv0, 395}, [](const Cells& c) { return c.data(190) + Fp(1); }},
      {"Div0 396", {kDiv0, 396}, [](const Cells& c) { return c.data(194) - Fp(1); }},
      {"Div0 398", {kDiv0, 398}, [](const Cells&) { return Fp(0); }},
      {"Div0 399", {kDiv0, 399}, [](const Cells& c) { return c.data(189) - c.data(188); }},
      {"Div0 400", {kDiv0, 400}, [](const Cells& c) { return c.data(198) - Fp(1); }},
      {"Div0 401", {kDiv0, 401}, [](const Cells& c) { return Fp(1) + c.data(191) - c.data(195) + c.data(199); }},
      {"Div0 402", {kDiv0, 402},
       [=](const Cells& c) {
         // The low result half: data[196] against data[162], w of data[163], quotient half
         // data[154] or remainder half data[30].
         return c.data(196) - result_half(c, c.data(162), w(c, c.data(163)), c.data(154), c.data(30));
       }},
      {"Div0 403", {kDiv0, 403},
       [=](const Cells& c) {
         // The high result half uses the next columns: data[163], w of data[164], data[155] and
         // data[32].
         return c.data(197) - result_half(c, c.data(163), w(c, c.data(164)), c.data(155), c.data(32));
       }},
      {"Div0 404", {kDiv0, 404}, [](const Cells& c) { return c.data(200) - Fp(1); }},
      {"Div0 405", {kDiv0, 405}, [](const Cells& c) { return bit_check(c.data(202)); }},
      {"Div0 407", {kDiv0, 407}, [](const Cells& c) { return c.data(203) - Fp(1); }},
      {"Div0 408", {kDiv0, 408}, [](const Cells& c) { return bit_check(c.data(205)); }},
  });
}

// Mem0's first terms; with data[0] at 5, terms 0 and 1 are zero when data[38] is 10 and data[40]
// is 11.
TEST(ChainTermsDiv0, Mem0FirstTerms) {
  // Terms 7 to 9 combine data[60], data[61] and slot 94; term 8 is data[60] times the program
  // counter's high half.
  expect_terms({
      {"Mem0 0", {kMem0, 0}, [](const Cells& c) { return c.data(38) - c.t(149); }},
      {"Mem0 1", {kMem0, 1}, [](const Cells& c) { return c.data(40) - c.t(80); }},
      {"Mem0 5", {kMem0, 5}, [](const Cells& c) { return c.data(59) - c.t(151); }},
      {"Mem0 7", {kMem0, 7}, [](const Cells& c) { return c.data(60) + c.data(61) * c.t(94) - Fp(1); }},
      {"Mem0 8", {kMem0, 8}, [](const Cells& c) { return c.data(60) * c.t(94); }},
      {"Mem0 12", {kMem0, 12}, [](const Cells& c) { return c.data(57) + Fp(4) * c.data(63) - c.t(91); }},
      {"Mem0 18", {kMem0, 18}, [](const Cells& c) { return c.data(64) - c.data(63) - c.t(152); }},
      {"Mem0 40", {kMem0, 40},
       [](const Cells& c) { return Fp(8) * c.data(48) + Fp(2) * c.data(49) + c.data(50) - c.data(86) + c.t(79); }},
      {"Mem0 49", {kMem0, 49}, [](const Cells& c) { return c.data(77) + c.data(85) - c.t(219); }},
      {"Mem0 59", {kMem0, 59}, [](const Cells& c) { return c.data(91) + c.data(96) - c.t(281); }},
      {"Mem0 61", {kMem0, 61}, [](const Cells& c) { return c.data(91) * c.data(98) - c.t(283); }},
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
      {"Mem0 24", {kMem0, 24}, [](const Cells& c) { return two_bit_check(c.data(42)); }},
      {"Mem0 25", {kMem0, 25}, [](const Cells& c) { return two_bit_check(c.data(43)); }},
      {"Mem0 26", {kMem0, 26}, [](const Cells& c) { return c.t(127) * (Fp(2) - c.data(44)) * (Fp(3) - c.data(44)); }},
      {"Mem0 27", {kMem0, 27}, [](const Cells& c) { return two_bit_check(c.data(45)); }},
      {"Mem0 28", {kMem0, 28}, [](const Cells& c) { return two_bit_check(c.data(46)); }},
      {"Mem0 30", {kMem0, 30}, [](const Cells& c) { return two_bit_check(c.data(48)); }},
      {"Mem0 31", {kMem0, 31}, [](const Cells& c) { return two_bit_check(c.data(49)); }},
      {"Mem0 34", {kMem0, 34}, [](const Cells& c) { return two_bit_check(c.data(52)); }},
      {"Mem0 35", {kMem0, 35}, [](const Cells& c) { return two_bit_check(c.data(53)); }},
      {"Mem0 36", {kMem0, 36}, [](const Cells& c) { return two_bit_check(c.data(54)); }},
      {"Mem0 37", {kMem0, 37}, [](const Cells& c) { return bit_check(c.data(55)); }},
      {"Mem0 38", {kMem0, 38},
       [](const Cells& c) {
         // Mem0 term 38 takes data[72] less the weighted data[41..49], weights from 32768 down to
         // 1.
         return -Fp(32768) * c.data(41) - Fp(8192) * c.data(42) - Fp(2048) * c.data(43) - Fp(512) * c.data(44) -
                Fp(128) * c.data(45) - Fp(32) * c.data(46) - Fp(16) * c.data(47) - Fp(4) * c.data(48) - c.data(49) +
                c.data(72);
       }},
      {"Mem0 39", {kMem0, 39},
       [](const Cells& c) {
         // Term 39 does the same for data[71] over data[50..56] and also subtracts slot 276, 256 *
         // data[54].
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
         // The weighted sum of data[41..47] plus data[82] must equal data[88] plus 65536 *
         // data[89], so data[89] carries the overflow.
         return Fp(63488) * c.data(41) + Fp(512) * c.data(42) + Fp(128) * c.data(43) + Fp(32) * c.data(44) +
                Fp(8) * c.data(45) + Fp(2) * c.data(46) + c.data(47) + c.data(82) - c.data(88) - Fp(65536) * c.data(89);
       }},
      {"Mem0 55", {kMem0, 55},
       [](const Cells& c) {
         // The carry data[89] flows into the next half, with data[92] taking that sum's own carry
         // at 65536.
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
  // The Mem1 arm's first terms are compared with Mem0's at the same index.
  std::vector<SameCase> cases;
  // Indices 0 to 39 only, so Mem0 term 40, which subtracts data[86], is not part of the shared
  // prefix.
  for (size_t i = 0; i < 40; ++i) cases.push_back({"Mem1 as Mem0", {kMem1, i}, {kMem0, i}});
  // One call checks all forty pairs.
  expect_same(cases);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
