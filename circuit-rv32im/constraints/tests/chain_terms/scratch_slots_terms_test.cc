// The scratch slots whose values the description states where their writers and readers are
// given: chain parts 1, 3, 6, 10, 14 and 18 and what parts 2, 8, 9, 12 and 13 leave for them.
// A slot that a term reads is checked against the chain through that term; every slot is read
// here at random rows so that all transcriptions of it are checked against each other.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Zero when x is 0, 1, 2 or 3, since each of those values zeroes one of the four factors; a slot
// built from it vanishes only for a value in that range.
X two(const X& x) { return x * (1 - x) * (x - 2) * (x - 3); }
// Weighted sum of `count` consecutive columns: column first + i is multiplied by pow2(i), so
// column `first` takes the lowest weight and the last column the highest.
X bits(size_t first, unsigned count) {
  X v = 0;
  for (unsigned i = 0; i < count; ++i) v = v + pow2(i) * d(first + i);
  return v;
}
// A 16-column and an 8-column instance of bits; half(132) spans columns 132 to 147 and byte(52)
// spans 52 to 59.
X half(size_t first) { return bits(first, 16); }
X byte(size_t first) { return bits(first, 8); }
// Shorthands for the values carried() returns at 14, 15 and 16, and for carried_mode(); the part
// tables below use them in several places.
X pc_lo() { return carried(14); }
X pc_hi() { return carried(15); }
X state() { return carried(16); }
X mode() { return carried_mode(); }
// Inclusive on both ends, so sum(21, 28) adds eight columns and sum(21, 25) adds five; first >
// last leaves 0.
X sum(size_t first, size_t last) {
  X v = 0;
  for (size_t k = first; k <= last; ++k) v = v + d(k);
  return v;
}
// On 0/1 inputs this is exclusive or: a = b = 1 gives 1 + 1 - 2 = 0, and a = 1, b = 0 gives 1.
X xor2(const X& a, const X& b) { return a + b - 2 * a * b; }
// Three-input exclusive or on 0/1 inputs: all ones give 3 - 2 * 3 + 4 = 1, and two ones give 2 - 2
// = 0.
X xor3(const X& a, const X& b, const X& c) { return a + b + c - 2 * (a * b + a * c + b * c) + 4 * a * b * c; }
X bit_col(size_t col) { return bit(d(col)); }
// The column minus k, with k defaulting to 1; the minus_one tables below build their slots from
// this form.
X less(size_t col, int k = 1) { return d(col) - k; }
X comp(size_t col) { return 1 - d(col); }
// Same shape as the "control kept" terms: the column at offset 1 minus the current one, which is
// zero exactly when the two agree.
X kept(size_t col) { return d(col, 1) - d(col); }

using Slots = std::vector<std::pair<size_t, X>>;

// Hands each slot expression to the shared table under the label `where`. The same slot number can
// come from several parts (80 from parts 1 and 10, 448 to 457 from parts 10 and 18), so a table
// may repeat slots.
void add_all(const char* where, const Slots& slots) {
  for (const auto& [slot, v] : slots) SlotTable::instance().add(slot, v, where);
}

// What chain part 1 stores.
Slots part1() {
  // funct3 weights d(79) by 4 and d(80) by 1; funct7 weights d(69) to d(72) by 64, 16, 4 and 1.
  // Slot 64 stores funct3, and slots 85, 88 and 89 store it minus 4, 6 and 7.
  const X funct3 = 4 * d(79) + d(80);
  const X funct7 = 64 * d(69) + 16 * d(70) + 4 * d(71) + d(72);
  Slots s;
  // Slots 0 to 63 are four runs. Each run bit-checks a block of columns and then stores a cell
  // minus the half() of that block. In this first run, slots 0 to 11 check columns 136 to 147 and
  // slot 12 stores d(128) - half(132). Columns 132 to 135 of that half get their checks from slots
  // 66 to 69.
  for (size_t k = 0; k <= 11; ++k) s.push_back({k, bit_col(136 + k)});
  s.push_back({12, d(128) - half(132)});
  // Slots 13 to 28 check columns 148 to 163 (135 + k), which is the span half(148) in slot 29
  // reads.
  for (size_t k = 13; k <= 28; ++k) s.push_back({k, bit_col(135 + k)});
  s.push_back({29, d(130) - half(148)});
  // Slots 30 to 45 check columns 164 to 179 for half(164) in slot 46, and slots 47 to 62 check
  // columns 180 to 195 for half(180) in slot 63.
  for (size_t k = 30; k <= 45; ++k) s.push_back({k, bit_col(134 + k)});
  s.push_back({46, d(129) - half(164)});
  for (size_t k = 47; k <= 62; ++k) s.push_back({k, bit_col(133 + k)});
  // The entries are listed out of slot order (190, 211, 208), which is harmless because each pair
  // carries its own slot number. Slots 75, 76, 93 and 95 multiply pc_lo() + 4 or pc_hi() by
  // selector sums over d(21) onward.
  s.insert(s.end(), {
      {63, d(131) - half(180)},
      {64, funct3},
      {65, funct7},
      {66, bit_col(132)}, {67, bit_col(133)}, {68, bit_col(134)}, {69, bit_col(135)},
      {70, comp(135)}, {71, comp(136)}, {72, comp(134)},
      {73, 63488 * d(69) + 512 * d(70) + 128 * d(71) + 32 * d(72) + 8 * d(73) + 2 * d(74) + d(75)},
      {74, 65535 * d(69)},
      {75, (pc_lo() + 4) * sum(21, 28)},
      {76, pc_hi() * sum(21, 28)},
      {77, 8 * d(81) + 2 * d(82) + d(83)},
      {78, sum(21, 28)},
      {79, 1073725472 - 32 * mode()},
      {80, 2 * d(0) + 1},
      {81, 61440 * d(69)},
      {82, 16 * d(70) + 4 * d(71) + d(72)},
      {83, 8 * d(81)}, {84, 2 * d(82)},
      {85, funct3 - 4},
      {86, half(148)}, {87, half(180)},
      {88, funct3 - 6}, {89, funct3 - 7},
      {90, comp(132)},
      {91, pc_lo()}, {92, pc_lo() + 4},
      {93, (pc_lo() + 4) * sum(21, 25)},
      {94, pc_hi()},
      {95, pc_hi() * sum(21, 25)},
      {96, sum(21, 25)},
      {97, (pc_lo() + 4) * d(24)}, {98, (pc_lo() + 4) * d(25)},
      {99, pc_hi() * d(24)}, {100, pc_hi() * d(25)},
      {101, 32768 * d(78)}, {102, 8 * d(73)}, {103, 2 * d(74)}, {104, 4 * d(76)},
      {105, 32768 * d(78) + 16384 * d(79) + 4096 * d(80)},
      {113, (pc_lo() + 4) * d(26)}, {114, (pc_lo() + 4) * d(27)},
      {119, pc_hi() * d(26)}, {120, pc_hi() * d(27)}, {121, pc_hi() * d(28)},
      {149, 2 * d(0)},
      {150, state() - 48},
      {151, 16384 * mode() + 49151 - pc_hi()},
      {152, 16384 * pc_hi()},
      {153, bit_col(71)},
      {154, two(d(72))}, {155, two(d(73))}, {156, two(d(74))},
      {157, bit_col(75)},
      {158, two(d(76))},
      {164, two(d(82))},
      {165, bit_col(83)}, {166, bit_col(85)},
      {167, less(123)},
      {169, comp(137)}, {170, comp(138)}, {178, comp(153)},
      {183, less(108)},
      {190, comp(147)}, {211, comp(162)},
      {208, comp(181)}, {209, comp(184)}, {213, comp(182)}, {214, comp(185)},
      {269, comp(168)}, {271, comp(173)}, {273, comp(176)}, {275, comp(186)},
      {277, less(90)},
      {281, 16384 * mode() + 49151},
      {291, less(121)},
      {311, state()},
      {312, mode()},
      {317, less(97)}, {318, d(98) - 2 * d(0)}, {319, d(95) - d(99)}, {320, d(96) - d(100)}, {321, less(101)},
      {324, less(109)},
      {326, d(98) - d(94) - 1},
      {327, less(117)},
      {381, 1 - mode()},
      {383, less(98)},
      {430, comp(133)},
      {439, d(107) - d(111)},
      {441, less(118)},
      {444, d(116) - d(120)},
      {615, bit_col(72)}, {616, comp(72)}, {617, bit_col(74)}, {618, comp(74)}, {619, bit_col(76)}, {620, comp(76)},
      {701, comp(191)}, {702, comp(193)},
      {722, 2 * d(77)}, {723, 128 * d(83)},
      {725, bit_col(69)}, {726, bit_col(70)}, {727, bit_col(73)}, {728, bit_col(82)},
      {731, bit_col(88)},
      {750, bit_col(125)},
      {865, 4096 * d(80)},
      {968, d(66) - 2 * d(0)},
      {985, d(180) + 2 * d(181)},
      // The description of chain part 18 lists this slot as data[140]; part 1's table and the
      // BigInt0 record term that reads it (d94 - d138 - slot) give 256 * data[140].
      {995, 256 * d(140)},
      {1005, 7 * d(28)},
  });
  // Slots 159 to 163 bit-check columns 77 to 81, and slots 192 to 196 store the complements of
  // columns 154 to 158.
  for (size_t k = 159; k <= 163; ++k) s.push_back({k, bit_col(k - 82)});
  for (size_t k = 192; k <= 196; ++k) s.push_back({k, comp(k - 38)});
  return s;
}

// What chain part 2 stores for part 3, and what part 3 stores.
Slots parts2and3() {
  // rd has the same expression as part 1's slot 77. imm_i repeats part 1's slot 73 and imm_u
  // repeats slot 105, so slots 112 and 124 are built from values part 1 also stores.
  const X rd = 8 * d(81) + 2 * d(82) + d(83);
  // imm_b shares the d(69) to d(72) weights of slot 81 plus slot 82, but takes its low terms from
  // d(81) to d(83), with d(83) weighted 2048.
  const X imm_b =
      61440 * d(69) + 512 * d(70) + 128 * d(71) + 32 * d(72) + 8 * d(81) + 2 * d(82) + 2048 * d(83);
  const X imm_j = 512 * d(70) + 128 * d(71) + 32 * d(72) + 8 * d(73) + 2 * d(74) + 2048 * d(75) + 32768 * d(78) +
                  16384 * d(79) + 4096 * d(80);
  const X imm_i = 63488 * d(69) + 512 * d(70) + 128 * d(71) + 32 * d(72) + 8 * d(73) + 2 * d(74) + d(75);
  const X imm_u = 32768 * d(78) + 16384 * d(79) + 4096 * d(80);
  // Slots of the form d(n) + 65536 * d(n + 1), such as 125, 128, 131 and 134, join two adjacent
  // columns with the second weighted 65536. Each pair follows a bit check on its high column
  // (slots 123, 127, 130, 133).
  Slots s = {
      {106, (d(24) + d(25)) * pc_hi() + d(26) * d(100)},
      {107, d(27) * (pc_hi() + d(100))},
      {108, comp(138)},
      {109, pc_lo() + imm_b},
      {110, comp(133)},
      {111, imm_j},
      {112, d(128) + imm_i},
      {115, pc_lo() * d(28)},
      {116, pc_hi() + 65535 * d(69)},
      {117, 65520 * d(69) + 4 * d(76) + d(77)},
      {118, d(129) + 65535 * d(69)},
      {122, less(39)}, {123, bit_col(41)},
      {124, (d(24) + d(25) + d(27)) * pc_lo() + 4 * (d(24) + d(25)) + (d(26) + d(27)) * imm_u},
      {125, d(40) + 65536 * d(41)},
      {126, less(42)}, {127, bit_col(44)}, {128, d(43) + 65536 * d(44)},
      {129, less(45)}, {130, bit_col(47)}, {131, d(46) + 65536 * d(47)},
      {132, less(48)}, {133, bit_col(50)}, {134, d(49) + 65536 * d(50)},
      {135, bit_col(51)},
      {136, d(52) * rd + d(51) - 1}, {137, d(51) * rd}, {138, d(51) * d(52)},
      {139, comp(51)},
      {140, d(24) + d(25) + d(26) + d(27)},
      {141, d(55) + 1}, {142, less(59)},
      {143, d(60) - 2 * d(0) - 1},
      {144, d(54) - d(53)},
      {145, less(63)},
      {146, d(56) - d(60) + d(64) + 1},
      {147, d(61) - d(40)}, {148, d(62) - d(43)},
      {168, less(29)},
      {171, less(31)}, {172, less(33)}, {173, less(35)}, {174, less(37)},
      {175, 32768 * d(134)}, {176, 32768 * d(135)}, {177, 32768 * d(136)},
      // Chain part 3.
      {179, less(165)},
      {180, d(162) - d(158) - 1},
      {181, (d(21) + d(22)) * d(34) + d(23) * d(32) + (d(24) + d(25) + d(26)) * d(36)},
      {182, (d(21) + d(22)) * d(36) + d(23) * d(34) + (d(24) + d(25) + d(26)) * d(38)},
      {184, less(119)},
      {185, d(120) - 2 * d(0)},
      {186, d(117) - d(121)},
      {187, d(118) - d(122)},
      {188, d(120) - d(116) - 1},
      {189, 4 * d(93)},
      {191, 32 * d(30)},
      {197, less(61)},
      {198, less(65)},
      {210, 1006632961 * d(32)},
      {276, 256 * d(54)},
      {284, less(99)},
      {286, less(110)},
      {292, less(125)},
      {316, less(88)},
      {322, less(103)},
      {325, less(111)},
      {396, 4 * d(78)},
      {420, 256 * d(84)},
      {426, bit_col(127)},
      {427, comp(127)},
      {435, less(92)},
      {436, d(95) + 1},
      {437, less(100)},
      {438, d(98) - d(102)},
      {440, d(108) - d(112)},
      {562, less(161)},
      {564, less(162)},
      {623, 2 * d(84)},
      {720, 16 * d(72)},
      {721, 128 * d(75)},
      {729, bit_col(84)},
      {730, bit_col(87)},
      {733, bit_col(90)},
      {858, 256 * d(44)},
  };
  // Slots 200 to 207 are the listed columns minus 1; for example, i = 3 gives slot 203 = d(49) -
  // 1.
  const size_t minus_one[8] = {41, 43, 47, 49, 51, 53, 55, 57};
  for (size_t i = 0; i < 8; ++i) s.push_back({200 + i, less(minus_one[i])});
  return s;
}

// What chain part 6 stores, and two slots of chain part 5 that its values read.
Slots part6() {
  // Several entries read other slots through t(). Slot 149 is 2 * d(0) in part 1, so slot 331 =
  // d(44) - t(149) works out to d(44) - 2 * d(0). Slot 80 is 2 * d(0) + 1, which slots 373, 375,
  // 394, 423 and 614 subtract. Slots 299 and 323 are listed first because slots 363, 356 and 395
  // read them.
  return {
      {299, less(80)}, {323, less(62)},
      {328, d(36) - 115}, {329, t(312) - 1}, {330, d(38) + 1}, {331, d(44) - t(149)}, {332, d(41) - d(45)},
      {333, d(42) - d(46)}, {334, d(40) - d(44) + d(104) + 1}, {335, t(91) + t(94)}, {336, d(182) * (t(91) + t(94))},
      {337, t(311) - 4}, {338, d(29) + 1}, {339, d(34) - 1}, {340, d(35) - t(149)}, {341, d(32) - d(36)},
      {342, d(33) - d(37)}, {343, d(31) + d(102) - t(173)}, {344, d(47) + 1}, {345, d(52) - 1},
      {346, d(53) - t(149)}, {347, d(50) - d(54)}, {348, d(51) - d(55)}, {349, d(105) - 1},
      {350, d(49) + d(106) - t(205)}, {351, d(56) + 1}, {352, d(62) - t(149)}, {353, d(59) - d(63)},
      {354, d(60) - d(64)}, {355, d(107) - 1}, {356, d(58) + d(108) - t(323)}, {357, d(71) - t(149)},
      {358, d(69) - d(73)}, {359, d(67) + d(110) - t(245)}, {360, d(74) + 1}, {361, d(80) - t(149)},
      {362, d(77) - d(81)}, {363, d(76) + d(112) - t(299)}, {364, d(83) + 1}, {365, d(89) - t(149)},
      {366, d(86) - d(90)}, {367, d(87) - d(91)}, {368, d(113) - 1}, {369, d(85) - d(89) + d(114) + 1},
      {370, d(92) + 1}, {371, d(115) - 1}, {372, d(116) - t(326)}, {373, d(35) - t(80)},
      {374, d(30) - 0x3FFFC084}, {375, d(44) - t(80)}, {376, d(39) - 0x3FFFC085}, {377, t(311) - 5},
      {378, t(311) - 6}, {379, d(181) * d(182)}, {380, t(311) - 7}, {386, t(173) - d(31)},
      {387, d(44) - d(40) - 1}, {390, bit_col(106)}, {392, bit_col(109)}, {393, t(205) - d(49)},
      {394, d(62) - t(80)}, {395, t(323) - d(58)}, {397, comp(109)}, {398, bit_col(113)}, {399, bit_col(114)},
      {418, comp(113)}, {419, d(113) * d(114)}, {423, d(53) - t(80)}, {428, bit_col(129)}, {429, comp(129)},
      {431, d(141) + 65536 * d(142)}, {445, less(127)}, {614, d(71) - t(80)}, {698, less(138)},
      {742, bit_col(111)}, {743, bit_col(112)}, {982, d(184) * d(185)}, {991, less(135)}, {993, less(93)},
  };
}

// What chain part 10 reads (written by parts 1 to 9) and stores.
Slots part10() {
  // Slot 312 here is d(17, 1) + d(18) - d(17, 1) * d(18). Part 18 writes (1 - d(18)) * d(17, 1) +
  // d(18), which expands to the same polynomial, and part 1 writes mode(); all three are
  // registered against the one slot.
  Slots s = {
      {80, 2 * d(0) + 1}, {179, less(165)}, {186, d(117) - d(121)}, {246, less(73)}, {309, less(140)},
      {312, d(17, 1) + d(18) - d(17, 1) * d(18)}, {324, less(109)}, {433, bit_col(202)}, {434, comp(202)},
      {436, d(95) + 1}, {437, less(100)}, {438, d(98) - d(102)}, {439, d(107) - d(111)}, {440, d(108) - d(112)},
      {441, less(118)}, {442, d(119) - 2 * d(0)}, {444, d(116) - d(120)}, {445, less(127)},
      {447, -d(36)}, {506, -d(29)}, {507, -d(30)}, {508, -d(34)}, {509, -d(37)}, {510, -d(38)},
      {470, bit_col(199)}, {471, bit_col(200)}, {472, bit_col(196)}, {473, bit_col(198)}, {563, bit_col(197)},
      {570, bit_col(201)}, {536, comp(196)}, {565, comp(197)}, {566, comp(198)}, {568, comp(199)},
      {569, comp(200)}, {571, comp(201)}, {537, d(196) * d(197)},
      {474, d(71) - d(75)}, {475, d(72) - d(76)}, {476, d(141) + d(70) - d(74) + 1}, {477, d(77) + 1},
      {478, less(82)}, {479, d(83) - 2 * d(0)}, {480, d(80) - d(84)}, {481, d(81) - d(85)}, {482, less(142)},
      {483, d(143) + d(79) - d(83) + 1}, {484, d(86) + 1}, {485, less(91)}, {486, d(92) - 2 * d(0)},
      {487, d(89) - d(93)}, {488, d(90) - d(94)}, {489, less(144)}, {490, d(145) + d(88) - d(92) + 1},
      {491, d(101) - 2 * d(0)}, {492, d(99) - d(103)}, {493, less(146)}, {494, d(147) + d(97) - d(101) + 1},
      {495, d(104) + 1}, {496, d(110) - 2 * d(0)}, {497, less(148)}, {498, d(149) + d(106) - d(110) + 1},
      {499, d(113) + 1},
      {519, less(150)}, {520, d(151) + d(115) - d(119) + 1}, {521, d(120) + 65536 * d(121)}, {522, d(122) + 1},
      {523, d(128) - 2 * d(0)}, {524, d(125) - d(129)}, {525, d(126) - d(130)}, {526, less(152)},
      {527, d(153) + d(124) - d(128) + 1}, {528, d(129) + 65536 * d(130)}, {529, d(131) + 1}, {530, less(136)},
      {531, d(137) - 2 * d(0)}, {532, d(134) - d(138)}, {533, d(135) - d(139)}, {534, less(154)},
      {535, d(155) + d(133) - d(137) + 1},
      {544, kept(39)}, {561, d(68) + 1}, {562, less(161)}, {564, less(162)}, {567, less(170)},
      {572, comp(32)}, {573, comp(33)}, {574, comp(34)}, {575, 18 - d(35)},
      // Chain part 10's own.
      {699, less(156)}, {983, less(157)},
      {602, bit_col(203)}, {603, comp(203)}, {861, bit_col(204)},
      {969, -d(32)}, {970, -d(33)}, {971, -d(35)}, {972, -d(39)}, {1004, -d(31)},
      {706, comp(38)}, {707, comp(39)}, {867, d(31, 1) + 1}, {1000, 1 - d(29, 1)},
      {860, 2 * d(200)}, {955, 2 * d(196)},
  };
  // Slots 448 to 463 negate columns 40 to 55; part 18 registers the same rule for slots 448 to 457
  // only.
  for (size_t k = 448; k <= 463; ++k) s.push_back({k, -d(k - 408)});
  // Slots 511 to 518 negate columns 56 to 63.
  for (size_t k = 511; k <= 518; ++k) s.push_back({k, -d(k - 455)});
  // Slots 464 to 469 join column pairs, for example slot 464 = d(75) + 65536 * d(76) and slot 469
  // = d(138) + 65536 * d(139).
  const size_t pairs[6] = {75, 84, 93, 102, 111, 138};
  for (size_t i = 0; i < 6; ++i) s.push_back({464 + i, d(pairs[i]) + 65536 * d(pairs[i] + 1)});
  // Slots 538 to 543 are kept(29) to kept(34), next to slot 544 = kept(39) in the list above; part
  // 18's slot 539 is the same kept(30) written out.
  for (size_t c = 29; c <= 34; ++c) s.push_back({509 + c, kept(c)});
  // Slots 545 to 560 are kept(48) to kept(63).
  for (size_t c = 48; c <= 63; ++c) s.push_back({497 + c, kept(c)});
  // Eight columns nine apart: r = 0 gives slot 576 = d(74) - 2 * d(0) - 1, and r = 7 gives slot
  // 604 from d(137). Each one subtracts part 1's slot 80 value.
  const size_t writes[8] = {576, 579, 582, 586, 590, 594, 598, 604};
  for (size_t r = 0; r < 8; ++r) s.push_back({writes[r], d(74 + 9 * r) - 2 * d(0) - 1});
  const std::pair<size_t, size_t> minus_one[] = {{578, 160}, {581, 164}, {584, 168}, {585, 169}, {588, 172},
                                                 {589, 173}, {700, 174}, {592, 176}, {593, 177}, {596, 180},
                                                 {597, 181}, {600, 184}, {601, 185}};
  for (const auto& [slot, col] : minus_one) s.push_back({slot, less(col)});
  // Slots 606 to 613 are kept(40) to kept(47).
  for (size_t c = 40; c <= 47; ++c) s.push_back({566 + c, kept(c)});
  return s;
}

// What chain part 14 reads (written by parts 1 to 13) and stores.
Slots part14() {
  // Slot 311 here is d(16, 1) * (1 - d(18)) written as a difference; part 1 registers the same
  // slot as state(), so both transcriptions go into the table.
  Slots s = {
      {311, d(16, 1) - d(16, 1) * d(18)}, {724, 8 * d(95)}, {738, 8 * d(103)}, {446, less(137)},
      {703, d(30, 1) + 3}, {628, kept(37)}, {697, kept(38)}, {696, 24 - d(35)}, {704, d(30, 1) + 7},
      {705, comp(36)}, {754, 2 * d(57, 1)}, {755, 2 * d(59, 1)}, {756, 2 * d(61, 1)}, {757, 2 * d(63, 1)},
      {758, 2 * d(41, 1)}, {759, 2 * d(43, 1)}, {760, 2 * d(45, 1)}, {761, 2 * d(47, 1)},
      // Chain part 14's own.
      {870, d(132) + 1}, {871, d(138) - 2 * d(0)}, {872, d(136) - d(140)}, {873, d(134) - d(138) + d(178) + 1},
      {961, d(141) + 1}, {963, less(179)}, {964, d(143) - d(147) + d(180) + 1}, {998, less(147)},
      {980, less(155)}, {869, d(191) * d(192)}, {951, d(193) * d(194)}, {952, 48 * d(193)},
      {958, d(30, 1) - d(34, 1) + 3}, {962, d(30, 1) - d(34, 1) + 7},
      {868, (1 - d(191)) * (d(34, 1) + 1) - d(34)}, {862, bit_col(68)}, {863, bit_col(86)},
      {857, byte(36)}, {859, byte(52)}, {864, byte(68)}, {866, byte(84)}, {781, byte(100)}, {782, byte(116)},
      {959, d(139) - 256 * byte(52) - byte(60)}, {960, d(140) - 256 * byte(36) - byte(44)},
      {965, d(148) - 256 * byte(84) - byte(92)}, {966, d(149) - 256 * byte(68) - byte(76)},
      {762, 2 * d(60, 1)}, {767, 2 * d(62, 1)}, {774, 2 * d(66, 1)}, {770, 2 * d(64, 1)}, {772, 2 * d(65, 1)},
      {776, 2 * d(67, 1)}, {778, 2 * d(36, 1)}, {780, 2 * d(37, 1)},
      {764, xor2(d(39, 1), d(48, 1)) + d(60, 1)},
  };
  // Bit checks read by part 14, as slot:column.
  const std::pair<size_t, size_t> bit_slots[] = {
      {58, 191},  {60, 193},  {123, 41},  {127, 44},  {130, 47},  {133, 50},  {135, 51},  {153, 71},  {157, 75},
      {159, 77},  {160, 78},  {161, 79},  {162, 80},  {163, 81},  {165, 83},  {166, 85},  {278, 92},  {279, 93},
      {280, 94},  {282, 97},  {306, 110}, {382, 96},  {384, 100}, {388, 104}, {389, 105}, {390, 106}, {391, 107},
      {392, 109}, {398, 113}, {399, 114}, {413, 108}, {426, 127}, {428, 129}, {615, 72},  {617, 74},  {619, 76},
      {621, 131}, {708, 42},  {709, 43},  {710, 45},  {711, 46},  {712, 48},  {713, 49},  {714, 52},  {715, 53},
      {716, 54},  {717, 55},  {718, 57},  {719, 60},  {725, 69},  {726, 70},  {727, 73},  {728, 82},  {729, 84},
      {730, 87},  {731, 88},  {732, 89},  {733, 90},  {734, 91},  {735, 95},  {736, 98},  {737, 99},  {739, 101},
      {740, 102}, {741, 103}, {742, 111}, {743, 112}, {744, 115}, {745, 116}, {746, 117}, {747, 118}, {748, 119},
      {749, 124}, {750, 125}, {751, 126}, {752, 128}, {753, 130}};
  // Each pair is slot then column, and the slot is bit_col of that column. Many of these repeat
  // part 1's checks, for example 153, 615 and 725.
  for (const auto& [slot, col] : bit_slots) s.push_back({slot, bit_col(col)});
  const size_t state_bits[15] = {36, 37, 38, 39, 40, 56, 58, 59, 61, 62, 63, 64, 65, 66, 67};
  // Slots 842 to 856 bit-check the fifteen listed columns in order, and slots 933 to 936 check
  // columns 120 to 123.
  for (size_t i = 0; i < 15; ++i) s.push_back({842 + i, bit_col(state_bits[i])});
  for (size_t i = 0; i < 4; ++i) s.push_back({933 + i, bit_col(120 + i)});
  // Exclusive or of column 39 + a with column 48 + a, both at offset 1. For a = 0 this gives slot
  // 763, and slot 764 in the list above is that same value plus d(60, 1).
  const size_t xor2_slots[10] = {763, 765, 766, 768, 769, 771, 773, 775, 777, 779};
  for (size_t a = 0; a < 10; ++a) s.push_back({xor2_slots[a], xor2(d(39 + a, 1), d(48 + a, 1))});
  // Three-input exclusive or of columns 38 + a, 49 + a and 58 + a at offset 1. The slot list is
  // not monotonic: a = 0 writes slot 823 and the others run from 808 to 816.
  const size_t xor3_a[10] = {823, 808, 809, 810, 811, 812, 813, 814, 815, 816};
  for (size_t a = 0; a < 10; ++a) s.push_back({xor3_a[a], xor3(d(38 + a, 1), d(49 + a, 1), d(58 + a, 1))});
  // The second xor3 run uses columns 36 + a, 48 + a and 59 + a; at a = 6 it writes slot 839 rather
  // than the next number in sequence.
  const size_t xor3_b[9] = {817, 818, 819, 820, 821, 822, 839, 824, 825};
  for (size_t a = 0; a < 9; ++a) s.push_back({xor3_b[a], xor3(d(36 + a, 1), d(48 + a, 1), d(59 + a, 1))});
  // Slots 826 to 828 xor columns 36 to 38, 45 to 47 and 57 to 59.
  for (size_t a = 0; a < 3; ++a) s.push_back({826 + a, xor3(d(36 + a, 1), d(45 + a, 1), d(57 + a, 1))});
  return s;
}

// What chain part 18 reads.
Slots part18() {
  // Part 18 repeats several of part 1's slots in a different form: slot 91 is (1 - d(18)) * d(14,
  // 1) against part 1's pc_lo(), and slot 94 is the same with d(15, 1) against pc_hi().
  Slots s = {
      {992, d(93) - 2 * d(0)}, {1001, bit_col(29)}, {1002, bit_col(30)},
      {91, (1 - d(18)) * d(14, 1)}, {94, (1 - d(18)) * d(15, 1)}, {312, (1 - d(18)) * d(17, 1) + d(18)},
      {209, comp(184)}, {213, comp(182)}, {275, comp(186)}, {1000, 1 - d(29, 1)},
      {976, d(63) - d(67)}, {977, d(64) - d(68)}, {988, d(82) - d(86)}, {539, d(30, 1) - d(30)},
      {1003, d(31, 1) - d(31) + 1}, {1005, 7 * d(28)}, {425, 48 * d(24)}, {973, d(167) + 2 * d(168)},
      {974, d(172) + 2 * d(173)}, {985, d(180) + 2 * d(181)}, {975, d(60) + 1},
      {978, d(108) + d(62) - d(66) + 1}, {979, 65536 * d(175)}, {981, 65536 * d(176)}, {987, 256 * d(124)},
      {982, d(184) * d(185)}, {984, d(182) * d(183)}, {999, d(186) * d(187)},
      {447, -d(36)}, {506, -d(29)}, {507, -d(30)}, {508, -d(34)}, {509, -d(37)}, {510, -d(38)},
      {969, -d(32)}, {970, -d(33)}, {971, -d(35)}, {972, -d(39)}, {1004, -d(31)},
  };
  // Slots 35 to 45 and 47, 48, 49, 51 and 53 use part 1's column offsets (134 + k and 133 + k), so
  // they are registered twice with identical expressions.
  for (size_t k = 35; k <= 45; ++k) s.push_back({k, bit_col(134 + k)});
  for (size_t k : {47, 48, 49, 51, 53}) s.push_back({k, bit_col(133 + k)});
  const std::pair<size_t, size_t> minus_one[] = {
      {167, 123}, {198, 65}, {221, 83}, {247, 75}, {291, 121}, {292, 125}, {310, 143}, {321, 101}, {324, 109},
      {325, 111}, {355, 107}, {368, 113}, {371, 115}, {435, 92}, {445, 127}, {446, 137}, {980, 155}, {983, 157},
      {986, 74}, {989, 84}, {990, 131}, {991, 135}, {993, 93}, {994, 139}, {996, 102}, {997, 145}, {998, 147}};
  for (const auto& [slot, col] : minus_one) s.push_back({slot, less(col)});
  // A subset of part 10's negations (slots 448 to 457) and four of its differences, each repeated
  // unchanged.
  for (size_t k = 448; k <= 457; ++k) s.push_back({k, -d(k - 408)});
  const std::pair<size_t, X> differences[] = {
      {475, d(72) - d(76)}, {481, d(81) - d(85)}, {488, d(90) - d(94)}, {492, d(99) - d(103)}};
  for (const auto& [slot, v] : differences) s.push_back({slot, v});
  return s;
}

// Runs once during static initialization of this file, before its test body. Parts 6, 14 and 18
// read slots through t() that parts 1 to 3 register here.
const bool kRegistered = [] {
  add_all("chain part 1", part1());
  add_all("chain parts 2 and 3", parts2and3());
  add_all("chain part 6", part6());
  add_all("chain part 10", part10());
  add_all("chain part 14", part14());
  add_all("chain part 18", part18());
  return true;
}();

// The assertion also keeps kRegistered in use. Each read's result is discarded, so whatever a read
// checks happens inside Cells::t and the slot table.
TEST(ChainTermsScratchSlots, EveryTranscriptionOfASlotAgrees) {
  ASSERT_TRUE(kRegistered);
  // Three fixed seeds make each run reproducible while still giving three different random rows.
  for (uint64_t seed : {0x51070001ull, 0x51070002ull, 0x51070003ull}) {
    const RandomRow row(seed);
    const Cells cells(row);
    // The bound 1007 covers slots 0 to 1006. Slots with no registration are skipped through find,
    // so only slots some part added are read.
    for (size_t slot = 0; slot < 1007; ++slot)
      if (SlotTable::instance().find(slot) != nullptr) cells.t(slot);
  }
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
