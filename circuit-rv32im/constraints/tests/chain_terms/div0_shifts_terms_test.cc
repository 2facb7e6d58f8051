// The Div0 arm's instruction head (fetch, decode, source reads) and its right shifts, each a
// division by 2^shift with the zero-denominator, signed-overflow and regular arms; and the end
// of the Mul0 arm (its write-back and next pc).
#include <gtest/gtest.h>

#include <array>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// The chain indices of the Mul0 and Div0 arms. Each shift minor below is a path inside Div0.
constexpr size_t kMul0 = 410, kDiv0 = 414;
const Path kSrl{kDiv0, 79}, kSra{kDiv0, 180}, kSrli{kDiv0, 272}, kSrai{kDiv0, 310};

// Given that bit(x) is x - x², as the two-bit slot list states, this is zero for x = 0, 1, 2 or 3.
X two_bits(const X& x) { return bit(x) * (x - 2) * (x - 3); }
// d(98) and d(99) are checked as two-bit values and d(100) as a bit, so the register index ranges
// over 0 to 8·3 + 2·3 + 1 = 31.
X rs1() { return 8 * d(98) + 2 * d(99) + d(100); }
X rs2() { return 8 * d(95) + 2 * d(96) + d(97); }
// d(101) is a bit and d(102) a two-bit value, giving 0 to 7. funct7 similarly spans 0 to 127.
X funct3() { return 4 * d(101) + d(102); }
X funct7() { return 64 * d(91) + 16 * d(92) + 4 * d(93) + d(94); }
// Adds 32 only when the row is not the first and the carried mode is 0. The head's register
// addresses are the index plus this base.
X bank() { return 0x3FFFC000 + 32 * (1 - d(18)) * (1 - d(17, 1)); }
// The rs1 value's halves with all bits flipped when its sign d162 is set.
X nlo() { return d(150) + d(162) * (65535 - 2 * d(150)); }
X nhi() { return d(151) + d(162) * (65535 - 2 * d(151)); }

// Limbs 1 to 3 of quotient × denominator from the quotient bytes d62..d68 and the denominator
// bytes d72..d78.
X limb1() {
  // Each limb sums the byte products whose byte positions add to the limb's weight, with the
  // higher byte of each pair weighted by 256.
  return d(66) * d(72) + d(64) * d(74) + d(62) * d(76) +
         256 * (d(68) * d(72) + d(66) * d(74) + d(64) * d(76) + d(62) * d(78));
}
X limb2() { return d(68) * d(74) + d(66) * d(76) + d(64) * d(78) + 256 * (d(68) * d(76) + d(66) * d(78)); }

// Five bits, so the amount ranges over 0 to 31.
X shift_amount() { return d(154) + 2 * d(155) + 4 * d(156) + 8 * d(157) + 16 * d(158); }

// The shift amount's power of two (DynPo2), shared by both shifts at indices 3 to 12; the
// operand is d152 (register forms) or the instruction's rs2 field (immediate forms).
void po2_terms(BlockTerms& b, bool immediate) {
  // Term 9 requires amount + 32·d(30) to equal the operand, so the amount is the operand's low
  // five bits. Term 10 gives d(159) = 2^(bits 0 to 2); for example, bits 1, 1, 0 give 2·4·1 = 8.
  // Bit 3 multiplies by 256, and bit 4 moves the power into the high half d(161). For example,
  // amount 20 gives d(159) = 16, d(160) = 0 and d(161) = 16.
  for (size_t j = 0; j < 5; ++j) b.add(3 + j, bit(d(154 + j)));
  b.add(8, d(29) - 1)
      .add(9, shift_amount() + 32 * d(30) - (immediate ? rs2() : d(152)))
      .add(10, (1 + d(154)) * (1 + 3 * d(155)) * (1 + 15 * d(156)) - d(159))
      .add(11, d(159) * (1 - d(158)) * (1 + 255 * d(157)) - d(160))
      .add(12, d(159) * d(158) * (1 + 255 * d(157)) - d(161));
}

// The logical shift (OpSRL, OpSRLI).
void srl_terms(BlockTerms& b, bool immediate) {
  // Opcode 19 marks the immediate form and 51 the register form. funct3 is 5, and funct7 is 0 here
  // against 32 in the arithmetic shift.
  b.add(0, d(106) - (immediate ? 19 : 51)).add(1, funct3() - 5).add(2, funct7());
  po2_terms(b, immediate);
  b.run(13, std::vector<size_t>{31, 33, 61, 63, 65, 67, 69}, [](size_t c) { return d(c) - 1; });
  // d(162) and d(163) are built from quotient bytes. Term 23 makes d(70) twice d(68)'s low seven
  // bits and d(164) its top bit, so d(163) = d(66) + 256·d(68).
  b.add(20, bit(d(164)))
      .add(21, d(162) - d(62) - 256 * d(64))
      .add(22, d(163) - d(66) - 128 * d(70) - pow2(15) * d(164))
      .add(23, d(68) - inv_pow2(1) * d(70) - 128 * d(164));
  b.run(24, std::vector<size_t>{71, 73, 75, 77, 79}, [](size_t c) { return d(c) - 1; });
  // Terms 30 to 32 build the denominator halves d(160) and d(161) from bytes d(72) to d(78) in the
  // same way, with d(165) as the top bit. Terms 40 onward are a limb-by-limb product with carries;
  // for example, limb 0 carries d(82) + 256·d(167) + 512·d(168) into term 45.
  b.add(29, bit(d(165)))
      .add(30, d(160) - d(72) - 256 * d(74))
      .add(31, d(161) - d(76) - 128 * d(80) - pow2(15) * d(165))
      .add(32, d(78) - inv_pow2(1) * d(80) - 128 * d(165))
      .add(33, bit(d(166)))
      .add(34, d(35) - 1)
      .add(35, d(34) - pow2(15) * d(166) - inv_pow2(1) * d(36))
      .add(36, d(37) - 1)
      .add(37, d(81) - 1)
      .add(38, bit(d(167)))
      .add(39, bit(d(168)))
      .add(40, d(62) * d(72) + 256 * (d(64) * d(72) + d(62) * d(74)) + d(32) - d(38) - pow2(16) * d(82) -
                   pow2(24) * d(167) - pow2(25) * d(168))
      .add(41, d(39) - 1)
      .add(42, d(83) - 1)
      .add(43, bit(d(169)))
      .add(44, bit(d(170)))
      .add(45, limb1() + d(82) + pow2(8) * d(167) + pow2(9) * d(168) + d(34) - d(40) - pow2(16) * d(84) -
                   pow2(24) * d(169) - pow2(25) * d(170))
      .add(46, d(41) - 1)
      .add(47, d(85) - 1)
      .add(48, bit(d(171)))
      .add(49, bit(d(172)))
      .add(50, limb2() + d(84) + pow2(8) * d(169) + pow2(9) * d(170) - d(42) - pow2(16) * d(86) -
                   pow2(24) * d(171) - pow2(25) * d(172) + 131072)
      .add(51, d(43) - 1)
      .add(52, bit(d(173)))
      .add(53, bit(d(174)))
      .add(54, inv_pow2(16) * (d(68) * d(78) + d(86) + pow2(8) * d(171) + pow2(9) * d(172) - d(44) + 131070) -
                   d(173) - 2 * d(174))
      .add(55, d(38) - d(150))
      .add(56, d(40) - d(151))
      .add(57, bit(d(175)))
      .add(58, d(42) - 65535 * d(175))
      .add(59, d(44) - 65535 * d(175))
      .add(60, bit(d(176)))
      .add(61, d(45) - 1)
      .add(62, d(46) + pow2(16) * d(176) - 2 * d(151))
      .add(63, d(47) - 1)
      .add(64, bit(d(177)))
      .add(65, d(160) - pow2(16) * d(177) - d(48))
      .add(66, d(49) - 1)
      .add(67, bit(d(178)))
      .add(68, d(161) + d(177) - pow2(16) * d(178) - d(50))
      .add(69, d(51) - 1)
      .add(70, bit(d(179)))
      .add(71, d(32) - pow2(16) * d(179) - d(52))
      .add(72, d(53) - 1)
      .add(73, bit(d(180)))
      .add(74, d(34) + d(179) - pow2(16) * d(180) - d(54))
      .add(75, bit(d(181)))
      .add(76, bit(d(182)))
      .add(77, d(55) - 1)
      .add(78, bit(d(183)))
      .add(79, d(52) - d(48) + 65536 - pow2(16) * d(183) - d(56))
      .add(80, d(57) - 1)
      .add(81, bit(d(184)))
      .add(82, d(54) - d(50) + d(183) + 65535 - pow2(16) * d(184) - d(58))
      .add(100, d(59));
}

// Selected by d(181), the divide-by-zero arm makes the denominator halves 0, the remainder halves
// d(32) and d(34) equal to the value, and both quotient halves 65535. The signed-overflow arm
// fixes the value halves at 0 and 32768, the denominator halves at 65535, the quotient halves at 0
// and 32768, and the remainder at 0.
void srl_arms(std::vector<TermCase>& cases, const Path& shift) {
  BlockTerms(cases, "divide-by-zero arm", at(shift, 83))
      .add(0, d(160))
      .add(1, d(161))
      .add(2, d(32) - d(150))
      .add(3, d(34) - d(151))
      .add(4, d(162) - 65535)
      .add(5, d(163) - 65535);
  BlockTerms(cases, "signed-overflow arm", at(shift, 89))
      .add(0, -1)
      .add(1, d(150))
      .add(2, d(151) - 32768)
      .add(3, d(160) - 65535)
      .add(4, d(161) - 65535)
      .add(5, d(162))
      .add(6, d(163) - 32768)
      .add(7, d(32))
      .add(8, d(34));
  // The regular arm's two terms are d(175) and -d(184).
  BlockTerms(cases, "regular arm", at(shift, 98)).add(0, d(175)).add(1, -d(184));
}

// The arithmetic shift (OpSRA, OpSRAI): the same division of the value with its bits flipped
// where it is negative, the sign and its top-bit entry first.
void sra_terms(BlockTerms& b, bool immediate) {
  // This has the same opcode and funct3 terms as the logical shift, but funct7 is 32.
  b.add(0, d(106) - (immediate ? 19 : 51)).add(1, funct3() - 5).add(2, funct7() - 32);
  po2_terms(b, immediate);
  // d(162) is the top bit of d(151), and d(32) is twice its low 15 bits. nlo() and nhi() use that
  // sign for the rest of the block.
  b.add(13, bit(d(162))).add(14, d(31) - 1).add(15, d(151) - pow2(15) * d(162) - inv_pow2(1) * d(32));
  b.run(16, std::vector<size_t>{33, 35, 61, 63, 65, 67, 69}, [](size_t c) { return d(c) - 1; });
  b.add(23, bit(d(165)))
      .add(24, d(163) - d(62) - 256 * d(64))
      .add(25, d(164) - d(66) - 128 * d(70) - pow2(15) * d(165))
      .add(26, d(68) - inv_pow2(1) * d(70) - 128 * d(165));
  b.run(27, std::vector<size_t>{71, 73, 75, 77, 79}, [](size_t c) { return d(c) - 1; });
  // From here on, the terms mirror srl_terms shifted by three indices and with columns moved up.
  // The operand halves are nlo() and nhi() instead of d(150) and d(151).
  b.add(32, bit(d(166)))
      .add(33, d(160) - d(72) - 256 * d(74))
      .add(34, d(161) - d(76) - 128 * d(80) - pow2(15) * d(166))
      .add(35, d(78) - inv_pow2(1) * d(80) - 128 * d(166))
      .add(36, bit(d(167)))
      .add(37, d(37) - 1)
      .add(38, d(36) - pow2(15) * d(167) - inv_pow2(1) * d(38))
      .add(39, d(39) - 1)
      .add(40, d(81) - 1)
      .add(41, bit(d(168)))
      .add(42, bit(d(169)))
      .add(43, d(62) * d(72) + 256 * (d(64) * d(72) + d(62) * d(74)) + d(34) - d(40) - pow2(16) * d(82) -
                   pow2(24) * d(168) - pow2(25) * d(169))
      .add(44, d(41) - 1)
      .add(45, d(83) - 1)
      .add(46, bit(d(170)))
      .add(47, bit(d(171)))
      .add(48, limb1() + d(82) + pow2(8) * d(168) + pow2(9) * d(169) + d(36) - d(42) - pow2(16) * d(84) -
                   pow2(24) * d(170) - pow2(25) * d(171))
      .add(49, d(43) - 1)
      .add(50, d(85) - 1)
      .add(51, bit(d(172)))
      .add(52, bit(d(173)))
      .add(53, limb2() + d(84) + pow2(8) * d(170) + pow2(9) * d(171) - d(44) - pow2(16) * d(86) -
                   pow2(24) * d(172) - pow2(25) * d(173) + 131072)
      .add(54, d(45) - 1)
      .add(55, bit(d(174)))
      .add(56, bit(d(175)))
      .add(57, inv_pow2(16) * (d(68) * d(78) + d(86) + pow2(8) * d(172) + pow2(9) * d(173) - d(46) + 131070) -
                   d(174) - 2 * d(175))
      .add(58, d(40) - nlo())
      .add(59, d(42) - nhi())
      .add(60, bit(d(176)))
      .add(61, d(44) - 65535 * d(176))
      .add(62, d(46) - 65535 * d(176))
      .add(63, bit(d(177)))
      .add(64, d(47) - 1)
      .add(65, d(48) + pow2(16) * d(177) - 2 * nhi())
      .add(66, d(49) - 1)
      .add(67, bit(d(178)))
      .add(68, d(160) - pow2(16) * d(178) - d(50))
      .add(69, d(51) - 1)
      .add(70, bit(d(179)))
      .add(71, d(161) + d(178) - pow2(16) * d(179) - d(52))
      .add(72, d(53) - 1)
      .add(73, bit(d(180)))
      .add(74, d(34) - pow2(16) * d(180) - d(54))
      .add(75, d(55) - 1)
      .add(76, bit(d(181)))
      .add(77, d(36) + d(180) - pow2(16) * d(181) - d(56))
      .add(78, bit(d(182)))
      .add(79, bit(d(183)))
      .add(80, d(57) - 1)
      .add(81, bit(d(184)))
      .add(82, d(54) - d(50) + 65536 - pow2(16) * d(184) - d(58))
      .add(83, d(59) - 1)
      .add(84, bit(d(185)))
      .add(85, d(56) - d(52) + d(184) + 65535 - pow2(16) * d(185) - d(60));
}

// Has the same shape as srl_arms, but with the quotient in d(163)/d(164), the remainder in
// d(34)/d(36) and the flipped value in place of the raw halves.
void sra_arms(std::vector<TermCase>& cases, const Path& shift) {
  BlockTerms(cases, "divide-by-zero arm", at(shift, 86))
      .add(0, d(160))
      .add(1, d(161))
      .add(2, d(34) - nlo())
      .add(3, d(36) - nhi())
      .add(4, d(163) - 65535)
      .add(5, d(164) - 65535);
  BlockTerms(cases, "signed-overflow arm", at(shift, 92))
      .add(0, -1)
      .add(1, nlo())
      .add(2, nhi() - 32768)
      .add(3, d(160) - 65535)
      .add(4, d(161) - 65535)
      .add(5, d(163))
      .add(6, d(164) - 32768)
      .add(7, d(34))
      .add(8, d(36));
  BlockTerms(cases, "regular arm", at(shift, 101)).add(0, d(176)).add(1, -d(185));
}

// Slots 215 to 236 hold the values of OpSRA terms (215 also OpSRL's term 30).
const std::pair<size_t, size_t> kSraTermSlots[] = {
    {215, 33}, {216, 34}, {217, 35}, {218, 38}, {220, 43}, {222, 48}, {224, 53}, {225, 57}, {226, 58}, {227, 59},
    {228, 61}, {229, 62}, {230, 65}, {231, 68}, {232, 71}, {233, 74}, {234, 77}, {235, 82}, {236, 85}};

// The scratch slots this stretch reads (stored earlier in the chain) and stores, with their
// stated values: bit checks, complements, counts less one, then the other forms.
const bool kSlotsRegistered = [] {
  // Lambda that runs once at static initialisation and registers every slot value that the slot
  // test reads.
  auto& slots = SlotTable::instance();
  const char* where = "Div0 shifts";
  // Slot and column lists run in parallel: 7 entries in the first pair, 17 in the second. Each
  // slot holds bit() of its column.
  const std::pair<std::vector<size_t>, std::vector<size_t>> bits[] = {
      {{11, 19, 20, 21, 22, 23, 27}, {147, 154, 155, 156, 157, 158, 162}},
      {{734, 278, 279, 280, 735, 382, 282, 736, 737, 384, 739, 740, 741, 388, 389, 391, 306},
       {91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 107, 110}},
  };
  for (const auto& [slot, column] : bits)
    for (size_t k = 0; k < slot.size(); ++k) slots.add(slot[k], bit(d(column[k])), where);
  // d164..d185 in slots 30..45 and 47..52.
  for (size_t c = 164; c <= 185; ++c) slots.add(c <= 179 ? c - 134 : c - 133, bit(d(c)), where);
  // Slot 190 holds 1 - d(147); it selects the two-reads block and is used in head term 77.
  const std::pair<size_t, size_t> complement[] = {{190, 147}, {192, 154}, {193, 155}, {194, 156}, {195, 157},
                                                  {196, 158}, {208, 181}, {209, 184}, {211, 162}, {213, 182},
                                                  {214, 185}, {289, 93},  {287, 94},  {283, 97},  {385, 100},
                                                  {308, 110}};
  for (const auto& [slot, column] : complement) slots.add(slot, 1 - d(column), where);
  const std::pair<size_t, size_t> less_one[] = {
      {167, 123}, {183, 108}, {122, 39}, {129, 45}, {142, 59}, {145, 63}, {168, 29}, {171, 31}, {172, 33},
      {173, 35},  {174, 37},  {179, 165}, {184, 119}, {197, 61}, {198, 65}, {200, 41}, {201, 43}, {202, 47},
      {203, 49},  {204, 51},  {205, 53}, {206, 55},  {207, 57},  {240, 67}, {241, 69}, {245, 71}, {246, 73},
      {247, 75},  {248, 77},  {249, 79}, {219, 81},  {221, 83},  {223, 85}, {307, 112}, {293, 130}, {990, 131},
      {310, 143}, {994, 139}, {309, 140}, {997, 145}, {567, 170}};
  // Each slot holds its column less one; for example, slot 171 holds d(31) - 1, which is
  // logical-shift term 13.
  for (const auto& [slot, column] : less_one) slots.add(slot, d(column) - 1, where);
  // Slot 92 is the carried pc low half plus 4. Slot 151 is the value subtracted in head term 5,
  // and slots 181 and 182 hold the Mul0 result halves chosen by the opcode flags d(21) to d(26).
  const std::pair<size_t, X> values[] = {
      {149, 2 * d(0)},
      {80, 2 * d(0) + 1},
      {79, bank()},
      {91, carried(14)},
      {92, carried(14) + 4},
      {94, carried(15)},
      {152, pow2(14) * carried(15)},
      {150, carried(16) - 48},
      {151, 65535 - (1 - d(18)) * (d(15, 1) + pow2(14) * (1 - d(17, 1)))},
      {199, inv_pow2(1) * d(36)},
      {212, inv_pow2(1) * d(38)},
      {189, 4 * d(93)},
      {191, 32 * d(30)},
      {210, inv_pow2(1) * d(32)},
      {180, d(162) - d(158) - 1},
      {181, (d(21) + d(22)) * d(34) + d(23) * d(32) + (d(24) + d(25) + d(26)) * d(36)},
      {182, (d(21) + d(22)) * d(36) + d(23) * d(34) + (d(24) + d(25) + d(26)) * d(38)},
      {185, d(120) - 2 * d(0)},
      {186, d(117) - d(121)},
      {187, d(118) - d(122)},
      {188, d(120) - d(116) - 1},
      {724, 8 * d(95)},
      {624, 2 * d(96)},
      {738, 8 * d(103)},
      {625, 2 * d(104)},
      {244, inv_pow2(1) * d(70)},
      {252, inv_pow2(1) * d(80)},
      {256, pow2(16) * d(82)},
      {261, pow2(16) * d(84)},
      {266, pow2(16) * d(86)},
      {268, pow2(16) * d(169)},
      {270, pow2(16) * d(172)},
      {238, funct3()},
      {239, funct7()},
      {274, 8 * d(103) + 2 * d(104) + d(105)},
      {242, d(62) + 256 * d(64)},
      {243, d(66) + 128 * d(70)},
      {250, d(72) + 256 * d(74)},
      {251, d(76) + 128 * d(80)},
      {254, d(62) * d(72)},
      {257, d(62) * d(76)},
      {258, d(64) * d(74)},
      {259, d(66) * d(72)},
      {262, d(64) * d(78)},
      {263, d(66) * d(76)},
      {264, d(68) * d(74)},
      {267, d(68) * d(78)},
      {255, 256 * (d(64) * d(72) + d(62) * d(74))},
      {260, 256 * (d(68) * d(72) + d(66) * d(74) + d(64) * d(76) + d(62) * d(78))},
      {265, 256 * (d(68) * d(76) + d(66) * d(78))},
      {973, d(167) + 2 * d(168)},
      {974, d(172) + 2 * d(173)},
      {272, d(151) - 32768},
      {237, 1 - d(182) - d(183)},
  };
  for (const auto& [slot, v] : values) slots.add(slot, v, where);
  // The OpSRA terms are built into a local vector only so their expressions can be copied. A case
  // matches when the last element of its path equals the listed term index.
  std::vector<TermCase> sra;
  BlockTerms b(sra, "OpSRA", kSra);
  sra_terms(b, false);
  for (const auto& [slot, k] : kSraTermSlots)
    for (const auto& c : sra)
      if (c.path.back() == k) slots.add(slot, c.expr, "OpSRA term");
  return true;
}();

TEST(ChainTermsDiv0Shifts, Selectors) {
  std::vector<BlockCase> cases{
      {"Mul0 arm", {kMul0}, d(4)},
      {"Div0 arm", {kDiv0}, d(5)},
      {"rs1 equals rs2", {kDiv0, 41}, d(147)},
      {"two source reads", {kDiv0, 55}, 1 - d(147)},
      {"OpSRL", kSrl, d(21)},
      {"OpSRA", kSra, d(22)},
      {"OpSRLI", kSrli, d(23)},
      {"OpSRAI", kSrai, d(24)},
  };
  // In the logical shifts, d(181) and d(182) choose the arms at 83 and 89. The regular arm at 98
  // takes what is left.
  for (const Path& p : {kSrl, kSrli}) {
    cases.push_back({"divide-by-zero arm", at(p, 83), d(181)});
    cases.push_back({"signed-overflow arm", at(p, 89), d(182)});
    cases.push_back({"regular arm", at(p, 98), 1 - d(181) - d(182)});
  }
  // The arithmetic shifts' arms sit three indices later, at 86, 92 and 101, and are chosen by
  // d(182) and d(183).
  for (const Path& p : {kSra, kSrai}) {
    cases.push_back({"divide-by-zero arm", at(p, 86), d(182)});
    cases.push_back({"signed-overflow arm", at(p, 92), d(183)});
    cases.push_back({"regular arm", at(p, 101), 1 - d(182) - d(183)});
  }
  expect_blocks(cases);
}

TEST(ChainTermsDiv0Shifts, Mul0WriteBackAndNextPc) {
  std::vector<TermCase> cases;
  // Terms 339 and 340 set d(163) and d(164) to the result halves chosen by d(21) to d(26). Terms
  // 343 and 346 add 4 to the carried pc, carrying d(169) from the low half into the high half with
  // d(172) as the outer carry.
  BlockTerms(cases, "Mul0 tail", {kMul0})
      .add(337, d(165) - 1)
      .add(338, d(158) - d(162) + d(166) + 1)
      .add(339, d(163) - (d(21) + d(22)) * d(34) - d(23) * d(32) - (d(24) + d(25) + d(26)) * d(36))
      .add(340, d(164) - (d(21) + d(22)) * d(36) - d(23) * d(34) - (d(24) + d(25) + d(26)) * d(38))
      .add(341, d(167) - 1)
      .add(342, bit(d(169)))
      .add(343, carried(14) + 4 - d(168) - pow2(16) * d(169))
      .add(344, d(170) - 1)
      .add(345, bit(d(172)))
      .add(346, carried(15) + d(169) - d(171) - pow2(16) * d(172));
  expect_terms(cases);
}

TEST(ChainTermsDiv0Shifts, FetchAndDecode) {
  std::vector<TermCase> cases;
  BlockTerms h(cases, "Div0 head", {kDiv0});
  // Terms 0 and 1 are the read and write cycles, 2·d(0) and 2·d(0) + 1. Term 5 sets d(109) to
  // 65535 minus the carried pc high half plus 2^14 for carried mode 0.
  h.add(0, d(88) - 2 * d(0))
      .add(1, d(90) - 2 * d(0) - 1)
      .add(2, carried(16) - 48)
      .add(3, two_bits(d(107)))
      .add(4, d(108) - 1)
      .add(5, d(109) + (1 - d(18)) * (d(15, 1) + pow2(14) * (1 - d(17, 1))) - 65535);
  // The IsZero of the carried pc high half uses flag d(110) and inverse d(111). Term 10 is the
  // flag d(110) itself.
  h.is_zero(6, carried(15), 110, 111).add(10, d(110));
  // Term 12 splits the carried pc low half into d(107) plus 4·d(113). Term 13 is d(107), the two
  // low bits.
  h.add(11, d(112) - 1)
      .add(12, d(107) + 4 * d(113) - carried(14))
      .add(13, d(107))
      .add(14, d(115) + 1)
      .add(15, d(119) - 1)
      .add(16, d(120) - 2 * d(0))
      .add(17, 0)
      .add(18, d(114) - d(113) - pow2(14) * carried(15))
      .add(19, d(117) - d(121))
      .add(20, d(118) - d(122))
      .add(21, d(123) - 1)
      .add(22, d(116) - d(120) + d(124) + 1)
      .add(23, bit(d(91)));
  h.run(24, std::vector<size_t>{92, 93, 94, 95, 96}, [](size_t c) { return two_bits(d(c)); });
  h.add(29, bit(d(97)))
      .add(30, two_bits(d(98)))
      .add(31, two_bits(d(99)))
      .add(32, bit(d(100)))
      .add(33, bit(d(101)));
  h.run(34, std::vector<size_t>{102, 103, 104}, [](size_t c) { return two_bits(d(c)); });
  // Terms 38 and 39 rebuild the instruction halves d(122) and d(121) from the decoded fields, with
  // weights from 2^15 down to 1.
  h.add(37, bit(d(105)))
      .add(38, d(122) - (pow2(15) * d(91) + pow2(13) * d(92) + pow2(11) * d(93) + pow2(9) * d(94) + pow2(7) * d(95) +
                         pow2(5) * d(96) + pow2(4) * d(97) + pow2(2) * d(98) + d(99)))
      .add(39, d(121) - (pow2(15) * d(100) + pow2(14) * d(101) + pow2(12) * d(102) + pow2(10) * d(103) +
                         pow2(8) * d(104) + pow2(7) * d(105) + d(106)))
      .add(40, bit(d(147)));
  // d(150) and d(151) are the rs1 value halves. When d(147) is set, rs2's halves d(152) and d(153)
  // repeat rs1's, because a single read was made; otherwise they come from d(141) and d(142).
  h.add(75, d(132) - d(150))
      .add(76, d(133) - d(151))
      .add(77, d(147) * d(132) + (1 - d(147)) * d(141) - d(152))
      .add(78, d(147) * d(133) + (1 - d(147)) * d(142) - d(153));
  expect_terms(cases);
}

TEST(ChainTermsDiv0Shifts, SourceReads) {
  std::vector<TermCase> cases;
  // The read of rs1 from `k` on: the removed and added entries at cycle 2·d0, the same value.
  auto rs1_read = [](BlockTerms& b, size_t k) {
    // Terms in order: the count pair, the read cycle 2·d(0), the constant 0, the address d(148),
    // the value halves matched to d(132)/d(133), and the cycle look-up.
    b.add(k, d(125) + 1)
        .add(k + 1, d(130) - 1)
        .add(k + 2, d(131) - 2 * d(0))
        .add(k + 3, 0)
        .add(k + 4, d(126) - d(148))
        .add(k + 5, d(128) - d(132))
        .add(k + 6, d(129) - d(133))
        .add(k + 7, d(143) - 1)
        .add(k + 8, d(127) - d(131) + d(144) + 1);
  };
  BlockTerms one(cases, "one read", {kDiv0, 41});
  // With d(147) set, rs1 must equal rs2. Indices 11 to 13 then make the second record's counts and
  // look-up (d(134), d(139), d(145)) zero.
  one.add(0, rs1() - rs2()).add(1, rs1() + bank() - d(148));
  rs1_read(one, 2);
  one.add(11, d(134)).add(12, d(139)).add(13, d(145));
  BlockTerms two(cases, "two reads", {kDiv0, 55});
  two.add(0, rs1() + bank() - d(148));
  rs1_read(two, 1);
  // The rs2 read from index 10 has the same layout, on columns 134 to 146 with address d(149).
  two.add(10, rs2() + bank() - d(149))
      .add(11, d(134) + 1)
      .add(12, d(139) - 1)
      .add(13, d(140) - 2 * d(0))
      .add(14, 0)
      .add(15, d(135) - d(149))
      .add(16, d(137) - d(141))
      .add(17, d(138) - d(142))
      .add(18, d(145) - 1)
      .add(19, d(136) - d(140) + d(146) + 1);
  expect_terms(cases);
}

TEST(ChainTermsDiv0Shifts, LogicalShifts) {
  std::vector<TermCase> cases;
  // The register form and the immediate form share one builder, which differs only in the opcode
  // and the shift operand.
  for (bool immediate : {false, true}) {
    const Path& p = immediate ? kSrli : kSrl;
    BlockTerms b(cases, immediate ? "OpSRLI" : "OpSRL", p);
    srl_terms(b, immediate);
    srl_arms(cases, p);
  }
  expect_terms(cases);
}

TEST(ChainTermsDiv0Shifts, ArithmeticShifts) {
  std::vector<TermCase> cases;
  for (bool immediate : {false, true}) {
    const Path& p = immediate ? kSrai : kSra;
    BlockTerms b(cases, immediate ? "OpSRAI" : "OpSRA", p);
    sra_terms(b, immediate);
    sra_arms(cases, p);
  }
  expect_terms(cases);
}

// The terms the description takes from scratch slots, at the terms that use them.
TEST(ChainTermsDiv0Shifts, TermsReadFromScratchSlots) {
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  BlockTerms(cases, "Mul0 tail slots", {kMul0})
      .add(337, t(179))
      .add(338, d(166) - t(180))
      .add(339, d(163) - t(181))
      .add(340, d(164) - t(182))
      .add(343, t(92) - d(168) - t(268))
      .add(346, t(94) + d(169) - d(171) - t(270));
  BlockTerms h(cases, "Div0 head slots", {kDiv0});
  h.add(0, d(88) - t(149))
      .add(1, d(90) - t(80))
      .add(2, t(150))
      .add(3, t(391) * (d(107) - 2) * (d(107) - 3))
      .add(4, t(183))
      .add(5, d(109) - t(151))
      .add(6, t(306))
      .add(7, t(94) * d(111) - t(308))
      .add(8, t(94) * d(110))
      .add(11, t(307))
      .add(12, d(107) + 4 * d(113) - t(91))
      .add(15, t(184))
      .add(16, t(185))
      .add(18, d(114) - d(113) - t(152))
      .add(19, t(186))
      .add(20, t(187))
      .add(21, t(167))
      .add(22, d(124) - t(188))
      .add(23, t(734))
      .add(29, t(282))
      .add(32, t(384))
      .add(33, t(739))
      .add(37, t(389))
      .add(40, t(11))
      .add(77, d(147) * d(132) + t(190) * d(141) - d(152));
  // The two-bit checks (x - x²)·(x - 2)·(x - 3): index, slot of x - x², column x.
  const std::array<size_t, 3> two_bit_slots[] = {{24, 278, 92}, {25, 279, 93},  {26, 280, 94},  {27, 735, 95},
                                                 {28, 382, 96}, {30, 736, 98},  {31, 737, 99},  {34, 740, 102},
                                                 {35, 741, 103}, {36, 388, 104}};
  // Each entry rewrites a two-bit check as its bit slot times (x - 2)·(x - 3).
  for (const auto& [k, slot, column] : two_bit_slots) h.add(k, t(slot) * (d(column) - 2) * (d(column) - 3));
  BlockTerms(cases, "one read slots", {kDiv0, 41}).add(3, t(293)).add(9, t(310));
  BlockTerms(cases, "two reads slots", {kDiv0, 55}).add(2, t(293)).add(8, t(310)).add(12, t(994)).add(18, t(997));
  for (const Path& p : {kSrl, kSrli}) {
    BlockTerms b(cases, "logical shift slots", p);
    for (size_t j = 0; j < 5; ++j) b.add(3 + j, t(19 + j));
    // Slot 215 holds OpSRA term 33, which is the same expression as logical-shift term 30.
    b.add(8, t(168)).add(30, t(215)).add(34, t(173)).add(35, d(34) - pow2(15) * d(166) - t(199)).add(36, t(174));
    // These slots hold columns 31, 33 and 61 to 69 less one, matching terms 13 to 19.
    b.run(13, std::vector<size_t>{171, 172, 197, 145, 198, 240, 241}, [](size_t s) { return t(s); });
    b.run(24, std::vector<size_t>{245, 246, 247, 248, 249}, [](size_t s) { return t(s); });
    b.add(20, t(30)).add(21, d(162) - t(242)).add(22, d(163) - t(243) - pow2(15) * d(164));
    b.add(23, d(68) - t(244) - 128 * d(164)).add(29, t(31)).add(33, t(32)).add(37, t(219));
    // Slots 254 and 255 sum to limb 0 of the product, and slot 256 is 2^16·d(82).
    b.add(40, t(254) + t(255) + d(32) - d(38) - t(256) - pow2(24) * d(167) - pow2(25) * d(168));
    b.add(41, t(122)).add(42, t(221)).add(46, t(200)).add(47, t(223)).add(51, t(201)).add(61, t(129));
    b.add(63, t(202)).add(66, t(203)).add(69, t(204)).add(72, t(205)).add(77, t(206)).add(80, t(207));
    const std::pair<size_t, size_t> bit_slots[] = {{38, 33}, {39, 34}, {43, 35}, {44, 36}, {48, 37}, {49, 38},
                                                   {52, 39}, {53, 40}, {57, 41}, {60, 42}, {64, 43}, {67, 44},
                                                   {70, 45}, {73, 47}, {75, 48}, {76, 49}, {78, 50}, {81, 51}};
    for (const auto& [k, slot] : bit_slots) b.add(k, t(slot));
    BlockTerms(cases, "signed-overflow arm slots", at(p, 89)).add(2, t(272));
  }
  BlockTerms sra(cases, "OpSRA slots", kSra);
  sra.add(13, t(27));
  for (const auto& [slot, k] : kSraTermSlots) sra.add(k, t(slot));
  expect_terms(cases);
  expect_blocks({
      {"OpSRA regular arm from its slot", at(kSra, 101), t(237)},
      {"two source reads from its slot", {kDiv0, 55}, t(190)},
  });
}

// The opcode-51 and funct3-5 prefixes (terms 0 and 1 of the register shifts) start the
// division minors: opcode 51 in all four, funct3 5 in the unsigned division (data[26]).
TEST(ChainTermsDiv0Shifts, RegisterShiftPrefixesStartTheDivisions) {
  // The register shifts' opcode-51 and funct3-5 terms must also open the division minors at 350,
  // 353, 359 and 387.
  std::vector<SameCase> same{{"OpSRA opcode and funct3", at(kSra, 0), at(kSrl, 0)},
                             {"OpSRA opcode and funct3", at(kSra, 1), at(kSrl, 1)},
                             {"OpDIVU funct3 5", {kDiv0, 353, 1}, at(kSrl, 1)}};
  for (size_t minor : {350, 353, 359, 387}) same.push_back({"division opcode 51", {kDiv0, minor, 0}, at(kSrl, 0)});
  expect_same(same);
}

// The immediate forms reuse the register forms' arm totals.
TEST(ChainTermsDiv0Shifts, ImmediateFormsShareTheArms) {
  // Each immediate form's arm must have the same value as the corresponding register form's arm.
  expect_same({
      {"OpSRLI divide-by-zero arm", at(kSrli, 83), at(kSrl, 83)},
      {"OpSRLI signed-overflow arm", at(kSrli, 89), at(kSrl, 89)},
      {"OpSRLI regular arm", at(kSrli, 98), at(kSrl, 98)},
      {"OpSRAI divide-by-zero arm", at(kSrai, 86), at(kSra, 86)},
      {"OpSRAI signed-overflow arm", at(kSrai, 92), at(kSra, 92)},
      {"OpSRAI regular arm", at(kSrai, 101), at(kSra, 101)},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
