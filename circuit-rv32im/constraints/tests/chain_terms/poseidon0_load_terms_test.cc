// The Poseidon0 arm's eight-word read (minor data[22]) and its PoseidonLoadIn step (minor
// data[23]): the memory words, the ExtVal check and the three modes of the load.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"
#include "core/fp_ext.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Twice data[0]. Term 2 of every word compares the word's new-cycle column (offset 6) with it, and
// slots 149, 442, 523 and 531 reuse it.
Fp cycle2(const Cells& c) { return Fp(2) * c.data(0); }

// Word k of a memory read: the nine columns from 68 + 9k (count of the previous entry, address,
// previous cycle, previous low and high half, count of the new entry, new cycle, new low and
// high half) and the order columns 140 + 2k, 141 + 2k.
size_t word(size_t k) { return 68 + 9 * k; }
// Word k's new 32-bit value from its low half (offset 7) and high half (offset 8). For k = 2, b =
// 86, so the value is data[93] + 65536·data[94].
Fp new_value(const Cells& c, size_t k) { return c.data(word(k) + 7) + Fp(65536) * c.data(word(k) + 8); }

// The nine terms of word k with addresses from `address`: common 0 to 4, then the halves and the
// order terms.
Fp word_term(const Cells& c, size_t k, size_t t, Fp address) {
  const size_t b = word(k);
  // Term 3 is always zero. Term 4 ties the address column to address + k, so word 3 of a read at A
  // must sit at A + 3. Term 8 ties the order column 141 + 2k to new cycle − 1 − previous cycle.
  // For k = 1, b = 77: term 0 is data[77] + 1 and term 5 is data[80] − data[84].
  switch (t) {
    case 0: return c.data(b) + Fp(1);
    case 1: return c.data(b + 5) - Fp(1);
    case 2: return c.data(b + 6) - cycle2(c);
    case 3: return Fp(0);
    case 4: return c.data(b + 1) - (address + Fp(k));
    case 5: return c.data(b + 3) - c.data(b + 7);
    case 6: return c.data(b + 4) - c.data(b + 8);
    case 7: return c.data(140 + 2 * k) - Fp(1);
    default: return c.data(141 + 2 * k) - (c.data(b + 6) - Fp(1) - c.data(b + 2));
  }
}

// The first two kind flags added together. Under the one-hot kind terms checked in
// ModeSumAndWordLoad, this equals 1 − data[198].
Fp loaded_kinds(const Cells& c) { return c.data(196) + c.data(197); }
// Word j as the load sees it: the previous value under the third kind, the new one otherwise.
Fp loaded_word(const Cells& c, size_t j) {
  const size_t b = word(j);
  // With one-hot kinds only one product survives. data[198] = 1 takes the previous halves at b + 3
  // and b + 4; data[196] or data[197] = 1 takes new_value.
  return c.data(198) * (c.data(b + 3) + Fp(65536) * c.data(b + 4)) + loaded_kinds(c) * new_value(c, j);
}
// The 24-element input of the half-word mode. Entries 0 to 15 are the eight words' low and high
// halves, each chosen by kind as in loaded_word. Entries 16 to 23 are data[56..63]@1.
std::array<Fp, 24> half_word_input(const Cells& c) {
  std::array<Fp, 24> x;
  for (size_t j = 0; j < 8; ++j) {
    const size_t b = word(j);
    x[2 * j] = c.data(198) * c.data(b + 3) + loaded_kinds(c) * c.data(b + 7);
    x[2 * j + 1] = c.data(198) * c.data(b + 4) + loaded_kinds(c) * c.data(b + 8);
  }
  for (size_t r = 0; r < 8; ++r) x[16 + r] = c.data(56 + r, 1);
  return x;
}
// The input of the word-layer mode and of slots 500 to 505. Entries 0 to 7 are data[40..47]@1,
// entries 8 to 15 are the loaded words, and entries 16 to 23 are data[56..63]@1.
std::array<Fp, 24> word_input(const Cells& c) {
  std::array<Fp, 24> x;
  for (size_t r = 0; r < 8; ++r) x[r] = c.data(40 + r, 1);
  for (size_t j = 0; j < 8; ++j) x[8 + j] = loaded_word(c, j);
  for (size_t r = 0; r < 8; ++r) x[16 + r] = c.data(56 + r, 1);
  return x;
}

// The word-input layer's last six rows, stored bare for the next part.
const SlotRegistrar kLayerSlots("Poseidon0 load", {
    {500, [](const Cells& c) { return poseidon2_external_row(word_input(c), 18); }},
    {501, [](const Cells& c) { return poseidon2_external_row(word_input(c), 19); }},
    {502, [](const Cells& c) { return poseidon2_external_row(word_input(c), 20); }},
    {503, [](const Cells& c) { return poseidon2_external_row(word_input(c), 21); }},
    {504, [](const Cells& c) { return poseidon2_external_row(word_input(c), 22); }},
    {505, [](const Cells& c) { return poseidon2_external_row(word_input(c), 23); }},
});

// The ExtVal check: this row's ExtVal minus (the previous row's times z^16 plus the sixteen
// word coefficients as a polynomial in z), z from global[49..52].
FpExt ext_val_check(const Cells& c) {
  // v collects the polynomial and zk is the running power of z, so coefficient i of the sixteen is
  // multiplied by z^i.
  const FpExt z(c.global(49), c.global(50), c.global(51), c.global(52));
  FpExt v, zk = FpExt::one();
  // Word j gives coefficient 2j: under the third kind, new minus previous low half. It also gives
  // coefficient 2j + 1: the page-in cycle difference, plus the third kind's high-half difference,
  // plus the MemoryRead flag. For j = 0 these meet z^0 and z^1.
  for (size_t j = 0; j < 8; ++j) {
    const size_t b = word(j);
    const Fp even = c.data(198) * (c.data(b + 7) - c.data(b + 3));
    const Fp odd = c.data(197) * (c.data(b + 6) - c.data(b + 2)) + c.data(198) * (c.data(b + 8) - c.data(b + 4)) +
                   c.data(196);
    v += zk * even;
    zk *= z;
    v += zk * odd;
    zk *= z;
  }
  // After sixteen multiplications zk is z^16, so the @1 value is added here, above all the word
  // coefficients, not inside the loop.
  v += data_ext(c, 64, 1) * zk;
  // Zero exactly when data_ext(c, 64) equals the whole sum. All three load modes check it at index
  // 223.
  return data_ext(c, 64) - v;
}

// The scratch slots this stretch of the chain reads with stated values and stores for later
// parts.
Fp kept(const Cells& c, size_t column) { return c.data(column, 1) - c.data(column); }
// Runs once during static initialisation, so every slot is in the table before any test body runs.
// Each entry is labelled "Poseidon0 load".
const bool kSlots = [] {
  auto& table = SlotTable::instance();
  auto add = [&](size_t slot, BaseExpr e) { table.add(slot, std::move(e), "Poseidon0 load"); };
  add(149, cycle2);
  add(184, [](const Cells& c) { return c.data(119) - Fp(1); });
  add(186, [](const Cells& c) { return c.data(117) - c.data(121); });
  add(441, [](const Cells& c) { return c.data(118) - Fp(1); });
  add(442, [](const Cells& c) { return c.data(119) - cycle2(c); });
  add(443, [](const Cells& c) { return c.data(30, 1) + Fp(5); });
  add(444, [](const Cells& c) { return c.data(116) - c.data(120); });
  add(445, [](const Cells& c) { return c.data(127) - Fp(1); });
  add(446, [](const Cells& c) { return c.data(137) - Fp(1); });
  add(447, [](const Cells& c) { return -c.data(36); });
  add(499, [](const Cells& c) { return c.data(113) + Fp(1); });
  // Words 5 to 7 of the eight-word read, addressed from data[30]@1.
  add(595, [](const Cells& c) { return c.data(114) - c.t(443); });
  add(519, [](const Cells& c) { return c.data(150) - Fp(1); });
  // Same form as word_term term 8 for k = 5 (b = 113): data[151] against data[119] − 1 −
  // data[115], with slot 184 registered as data[119] − 1.
  add(520, [](const Cells& c) { return c.data(151) - (c.t(184) - c.data(115)); });
  // Word 5's new value. EightWordReadOperands compares it with data[61] at read index 104.
  add(521, [](const Cells& c) { return new_value(c, 5); });
  add(522, [](const Cells& c) { return c.data(122) + Fp(1); });
  add(523, [](const Cells& c) { return c.data(128) - cycle2(c); });
  // Word 6's address term: word(6) = 122, so data[123] is matched against data[30]@1 + 6.
  add(599, [](const Cells& c) { return c.data(123) - (c.data(30, 1) + Fp(6)); });
  add(524, [](const Cells& c) { return c.data(125) - c.data(129); });
  add(525, [](const Cells& c) { return c.data(126) - c.data(130); });
  add(526, [](const Cells& c) { return c.data(152) - Fp(1); });
  add(527, [](const Cells& c) { return c.data(153) - (c.data(128) - Fp(1) - c.data(124)); });
  add(528, [](const Cells& c) { return new_value(c, 6); });
  // data[30]@1 + 7 is word 7's address, and slot 605 is written in terms of slot 704.
  add(704, [](const Cells& c) { return c.data(30, 1) + Fp(7); });
  add(529, [](const Cells& c) { return c.data(131) + Fp(1); });
  add(530, [](const Cells& c) { return c.data(136) - Fp(1); });
  add(531, [](const Cells& c) { return c.data(137) - cycle2(c); });
  add(605, [](const Cells& c) { return c.data(132) - c.t(704); });
  add(532, [](const Cells& c) { return c.data(134) - c.data(138); });
  add(533, [](const Cells& c) { return c.data(135) - c.data(139); });
  add(534, [](const Cells& c) { return c.data(154) - Fp(1); });
  // Same form as slot 520 for word 7 (b = 131): data[155] against data[137] − 1 − data[133], with
  // slot 446 registered as data[137] − 1.
  add(535, [](const Cells& c) { return c.data(155) - (c.t(446) - c.data(133)); });
  // Slots 538 to 543 (509 + 29 to 509 + 34) keep data[29..34] across the row. The read's terms 72
  // to 77 use them.
  for (size_t col = 29; col <= 34; ++col) add(509 + col, [col](const Cells& c) { return kept(c, col); });
  // The state the read moves to. It matches the read's term 78 and the word mode's term 194.
  add(575, [](const Cells& c) { return Fp(18) - c.data(35); });
  add(628, [](const Cells& c) { return kept(c, 37); });
  add(697, [](const Cells& c) { return kept(c, 38); });
  add(544, [](const Cells& c) { return kept(c, 39); });
  // Slots 570 and 563 are bit checks written as x·(1 − x) through slots 571 and 565. They serve
  // mode bit 201 and kind bit 197.
  add(571, [](const Cells& c) { return Fp(1) - c.data(201); });
  add(570, [](const Cells& c) { return c.data(201) * c.t(571); });
  add(565, [](const Cells& c) { return Fp(1) - c.data(197); });
  add(563, [](const Cells& c) { return c.data(197) * c.t(565); });
  // Doubled state elements at row 1: slots 754 to 757 take data[57], 59, 61 and 63; slots 758 to
  // 761 take data[41], 43, 45 and 47.
  for (size_t k = 0; k < 4; ++k) {
    add(754 + k, [k](const Cells& c) { return Fp(2) * c.data(57 + 2 * k, 1); });
    add(758 + k, [k](const Cells& c) { return Fp(2) * c.data(41 + 2 * k, 1); });
  }
  // The half-word and layer modes move to state 24. The word mode instead requires data[36] = 1
  // through slot 705.
  add(696, [](const Cells& c) { return Fp(24) - c.data(35); });
  add(705, [](const Cells& c) { return Fp(1) - c.data(36); });
  // Slot 545 + r keeps data[48 + r] unchanged, for the word mode's terms 207 to 222.
  for (size_t r = 0; r < 16; ++r) add(545 + r, [r](const Cells& c) { return kept(c, 48 + r); });
  // Left by the previous part: the state elements negated, the words' new values, the mode and
  // kind bit checks.
  for (size_t i = 0; i < 16; ++i) add(448 + i, [i](const Cells& c) { return -c.data(40 + i); });
  // Words 5 and 6 have slots 521 and 528 above. The zeros at positions 5 and 6 are never read,
  // because the loop skips those words.
  const size_t word_slots[] = {464, 465, 466, 467, 468, 0, 0, 469};
  for (size_t k : {0, 1, 2, 3, 4, 7}) add(word_slots[k], [k](const Cells& c) { return new_value(c, k); });
  // Slot and column pairs: 470 and 471 are mode bits 199 and 200; 472 and 473 are kind bits 196
  // and 198.
  const std::pair<size_t, size_t> bits[] = {{470, 199}, {471, 200}, {472, 196}, {473, 198}};
  // The init-capture column = column is needed because a structured binding cannot be captured by
  // a lambda before C++20.
  for (const auto& [slot, column] : bits) add(slot, [column = column](const Cells& c) { return bit_check(c.data(column)); });
  return true;
}();

// Child indices along the chain path: the arm at 421, and under it the read and the load.
constexpr size_t kPoseidon0 = 421, kRead = 176, kLoad = 275;
// The load's three modes, folded into its mode sum.
constexpr size_t kModeHalfWords = 5, kModeWords = 229, kModeLayer = 349;

// Each block's selector, from the arm down to every mode's per-word kind arms.
TEST(ChainTermsPoseidon0Load, Selectors) {
  std::vector<BlockCase> cases = {
      {"Poseidon0 arm", {kPoseidon0}, [](const Cells& c) { return c.data(10); }},
      {"eight-word read", {kPoseidon0, kRead}, [](const Cells& c) { return c.data(22); }},
      {"PoseidonLoadIn", {kPoseidon0, kLoad}, [](const Cells& c) { return c.data(23); }},
      {"mode data[199]", {kPoseidon0, kLoad, kModeHalfWords}, [](const Cells& c) { return c.data(199); }},
      {"mode data[200]", {kPoseidon0, kLoad, kModeWords}, [](const Cells& c) { return c.data(200); }},
      {"mode data[201]", {kPoseidon0, kLoad, kModeLayer}, [](const Cells& c) { return c.data(201); }},
  };
  for (size_t mode : {kModeHalfWords, kModeWords, kModeLayer}) {
    for (size_t k = 0; k < 8; ++k) {
      // Word k's three arms lie 24 apart, starting from 5 (MemoryRead), 14 (MemoryPageIn) and 22
      // (third kind). Word 7's third arm is at 187, not 190. For k = 2 the arms are 53, 62 and 70.
      const size_t third = k == 7 ? 187 : 22 + 24 * k;
      cases.push_back({"MemoryRead", {kPoseidon0, kLoad, mode, 5 + 24 * k}, [](const Cells& c) { return c.data(196); }});
      cases.push_back({"MemoryPageIn", {kPoseidon0, kLoad, mode, 14 + 24 * k}, [](const Cells& c) { return c.data(197); }});
      cases.push_back({"third kind", {kPoseidon0, kLoad, mode, third}, [](const Cells& c) { return c.data(198); }});
    }
  }
  expect_blocks(cases);
}

TEST(ChainTermsPoseidon0Load, EightWordReadEnd) {
  std::vector<TermCase> cases;
  // Words 5 (from its cycle term on), 6 and 7 of the read, addressed from data[30]@1.
  for (size_t k = 5; k < 8; ++k) {
    // Word 5's terms 0 and 1, at indices 45 and 46, are checked under the entry file's
    // consecutive-word read. Index 45 + 9(k − 5) + t puts word 5's term 2 at 47 and word 7's term
    // 8 at 71.
    for (size_t t = k == 5 ? 2 : 0; t < 9; ++t) {
      cases.push_back({"read word", {kPoseidon0, kRead, 45 + 9 * (k - 5) + t},
                       [k, t](const Cells& c) { return word_term(c, k, t, c.data(30, 1)); }});
    }
  }
  for (size_t c = 29; c <= 34; ++c)
    cases.push_back({"control carried over", {kPoseidon0, kRead, 72 + (c - 29)},
                     [c](const Cells& x) { return x.data(c, 1) - x.data(c); }});
  cases.push_back({"next state", {kPoseidon0, kRead, 78}, [](const Cells& c) { return Fp(18) - c.data(35); }});
  cases.push_back({"data[36] zero", {kPoseidon0, kRead, 79}, [](const Cells& c) { return -c.data(36); }});
  for (size_t c = 37; c <= 39; ++c)
    cases.push_back({"control carried over", {kPoseidon0, kRead, 80 + (c - 37)},
                     [c](const Cells& x) { return x.data(c, 1) - x.data(c); }});
  // Indices 83 to 98 require data[40..55] to be zero. Indices 99 to 106 require data[56 + k] to
  // equal word k's new value. Index 107 is the ExtVal extension term.
  for (size_t i = 0; i < 16; ++i)
    cases.push_back({"state element zero", {kPoseidon0, kRead, 83 + i}, [i](const Cells& c) { return -c.data(40 + i); }});
  for (size_t k = 0; k < 8; ++k)
    cases.push_back({"state element is the word", {kPoseidon0, kRead, 99 + k},
                     [k](const Cells& c) { return new_value(c, k) - c.data(56 + k); }});
  // Three of every four columns in 156..187, plus 188 and 190. The 26 entries map to indices 108
  // to 133.
  const size_t zero_cells[] = {156, 157, 158, 160, 161, 162, 164, 165, 166, 168, 169, 170, 172,
                               173, 174, 176, 177, 178, 180, 181, 182, 184, 185, 186, 188, 190};
  for (size_t i = 0; i < 26; ++i)
    cases.push_back({"zero cell", {kPoseidon0, kRead, 108 + i}, [col = zero_cells[i]](const Cells& c) { return c.data(col); }});
  expect_terms(cases);
  expect_ext_terms({{"ExtVal zero", {kPoseidon0, kRead, 107}, [](const Cells& c) { return data_ext(c, 64).coeffs(); }}});
}

// The read's terms as the description lists their operands: prepared slots, zero terms.
TEST(ChainTermsPoseidon0Load, EightWordReadOperands) {
  // Index and slot pairs for read terms 47 to 82. Indices 48, 57 and 66 are term 3 of words 5, 6
  // and 7, which word_term makes zero.
  const std::pair<size_t, size_t> operands[] = {
      {47, 442}, {49, 595}, {50, 444}, {51, 186}, {52, 519}, {53, 520}, {54, 522}, {55, 445}, {56, 523},
      {58, 599}, {59, 524}, {60, 525}, {61, 526}, {62, 527}, {63, 529}, {64, 530}, {65, 531}, {67, 605},
      {68, 532}, {69, 533}, {70, 534}, {71, 535}, {78, 575}, {79, 447}, {80, 628}, {81, 697}, {82, 544}};
  std::vector<TermCase> cases;
  for (const auto& [index, slot] : operands)
    cases.push_back({"read operand", {kPoseidon0, kRead, index}, [slot = slot](const Cells& c) { return c.t(slot); }});
  for (size_t index : {48, 57, 66})
    cases.push_back({"read zero term", {kPoseidon0, kRead, index}, [](const Cells&) { return Fp(0); }});
  for (size_t i = 0; i < 6; ++i)
    cases.push_back({"read operand", {kPoseidon0, kRead, 72 + i}, [i](const Cells& c) { return c.t(538 + i); }});
  for (size_t i = 0; i < 16; ++i)
    cases.push_back({"read operand", {kPoseidon0, kRead, 83 + i}, [i](const Cells& c) { return c.t(448 + i); }});
  // Words 5 and 6 take their values from slots 521 and 528; the other words take theirs from the
  // slots the earlier part registers.
  const size_t word_slots[] = {464, 465, 466, 467, 468, 521, 528, 469};
  for (size_t k = 0; k < 8; ++k)
    cases.push_back({"read word value", {kPoseidon0, kRead, 99 + k},
                     [k, slot = word_slots[k]](const Cells& c) { return c.t(slot) - c.data(56 + k); }});
  // The load's terms that are stored slots.
  cases.push_back({"mode bit 199", {kPoseidon0, kLoad, 0}, [](const Cells& c) { return c.t(470); }});
  cases.push_back({"mode bit 200", {kPoseidon0, kLoad, 1}, [](const Cells& c) { return c.t(471); }});
  // Mode bit 201 and kind bit 197 use the product slots 570 and 563, not bit_check-based slots.
  cases.push_back({"mode bit 201", {kPoseidon0, kLoad, 2}, [](const Cells& c) { return c.t(570); }});
  cases.push_back({"kind bit 196", {kPoseidon0, kLoad, kModeHalfWords, 0}, [](const Cells& c) { return c.t(472); }});
  cases.push_back({"kind bit 197", {kPoseidon0, kLoad, kModeHalfWords, 1}, [](const Cells& c) { return c.t(563); }});
  cases.push_back({"kind bit 198", {kPoseidon0, kLoad, kModeHalfWords, 2}, [](const Cells& c) { return c.t(473); }});
  cases.push_back({"next state", {kPoseidon0, kLoad, kModeHalfWords, 194}, [](const Cells& c) { return c.t(696); }});
  cases.push_back({"data[36]", {kPoseidon0, kLoad, kModeHalfWords, 195}, [](const Cells& c) { return c.t(447); }});
  // The word mode's data[36] term is 1 − data[36] (slot 705). The half-word mode's is −data[36]
  // (slot 447).
  cases.push_back({"data[36]", {kPoseidon0, kLoad, kModeWords, 195}, [](const Cells& c) { return c.t(705); }});
  for (size_t r = 0; r < 16; ++r)
    cases.push_back({"state kept", {kPoseidon0, kLoad, kModeWords, 207 + r}, [r](const Cells& c) { return c.t(545 + r); }});
  // Layer rows 18 to 23 of the layer mode: term 217 + i pairs slot 500 + i with data[58 + i].
  for (size_t i = 0; i < 6; ++i)
    cases.push_back({"layer row from the scratch", {kPoseidon0, kLoad, kModeLayer, 217 + i},
                     [i](const Cells& c) { return c.t(500 + i) - c.data(58 + i); }});
  expect_terms(cases);
}

TEST(ChainTermsPoseidon0Load, ModeSumAndWordLoad) {
  // The mode flags are bits that sum to one. Their index 2·data[201] + data[200] must equal
  // data[36]@1 + data[32]@1, so the layer mode needs that sum to be 2.
  std::vector<TermCase> cases = {
      {"mode bit 199", {kPoseidon0, kLoad, 0}, [](const Cells& c) { return bit_check(c.data(199)); }},
      {"mode bit 200", {kPoseidon0, kLoad, 1}, [](const Cells& c) { return bit_check(c.data(200)); }},
      {"mode bit 201", {kPoseidon0, kLoad, 2}, [](const Cells& c) { return bit_check(c.data(201)); }},
      {"mode one-hot", {kPoseidon0, kLoad, 3},
       [](const Cells& c) { return c.data(199) + c.data(200) + c.data(201) - Fp(1); }},
      {"mode index", {kPoseidon0, kLoad, 4},
       [](const Cells& c) { return Fp(2) * c.data(201) + c.data(200) - (c.data(36, 1) + c.data(32, 1)); }},
  };
  for (size_t mode : {kModeHalfWords, kModeWords, kModeLayer}) {
    const std::vector<size_t> m = {kPoseidon0, kLoad, mode};
    // Appends a tail to the mode's path, so the terms below are addressed inside that mode's
    // block.
    auto at = [&](std::vector<size_t> tail) {
      std::vector<size_t> p = m;
      p.insert(p.end(), tail.begin(), tail.end());
      return p;
    };
    cases.push_back({"kind bit 196", at({0}), [](const Cells& c) { return bit_check(c.data(196)); }});
    cases.push_back({"kind bit 197", at({1}), [](const Cells& c) { return bit_check(c.data(197)); }});
    cases.push_back({"kind bit 198", at({2}), [](const Cells& c) { return bit_check(c.data(198)); }});
    cases.push_back({"kind one-hot", at({3}), [](const Cells& c) { return c.data(196) + c.data(197) + c.data(198) - Fp(1); }});
    // Kind index: MemoryRead is 0, MemoryPageIn 1 and the third kind 2. It must match data[34]@1.
    cases.push_back({"kind index", at({4}), [](const Cells& c) { return Fp(2) * c.data(198) + c.data(197) - c.data(34, 1); }});
    // Each word instance's three arms, addressed from data[37]@1.
    for (size_t k = 0; k < 8; ++k) {
      const size_t read = 5 + 24 * k, page_in = 14 + 24 * k, third = k == 7 ? 187 : 22 + 24 * k;
      // Unlike the read, load words are addressed from data[37]@1. Modes requires data[37] to
      // exceed it by 8, one per word.
      auto term = [k](size_t t) { return [k, t](const Cells& c) { return word_term(c, k, t, c.data(37, 1)); }; };
      for (size_t t = 0; t < 9; ++t) cases.push_back({"MemoryRead", at({read, t}), term(t)});
      // MemoryPageIn keeps terms 0 to 6 but replaces term 7 with data[140 + 2k] itself. The third
      // kind keeps terms 0 to 4, then the two order terms.
      for (size_t t = 0; t < 7; ++t) cases.push_back({"MemoryPageIn", at({page_in, t}), term(t)});
      cases.push_back({"MemoryPageIn 7", at({page_in, 7}), [k](const Cells& c) { return c.data(140 + 2 * k); }});
      for (size_t t = 0; t < 5; ++t) cases.push_back({"third kind", at({third, t}), term(t)});
      cases.push_back({"third kind 5", at({third, 5}), term(7)});
      cases.push_back({"third kind 6", at({third, 6}), term(8)});
    }
    // Controls data[29..34] carried unchanged at mode indices 188 to 193.
    for (size_t c = 29; c <= 34; ++c)
      cases.push_back({"control carried over", at({188 + (c - 29)}), [c](const Cells& x) { return x.data(c, 1) - x.data(c); }});
  }
  expect_terms(cases);
}

TEST(ChainTermsPoseidon0Load, Modes) {
  std::vector<TermCase> cases;
  for (size_t mode : {kModeHalfWords, kModeWords, kModeLayer}) {
    auto at = [mode](size_t i) { return std::vector<size_t>{kPoseidon0, kLoad, mode, i}; };
    // Only the word mode moves to state 18 and sets data[36] to 1. The other two modes move to 24
    // with data[36] zero.
    if (mode == kModeWords) {
      cases.push_back({"next state", at(194), [](const Cells& c) { return Fp(18) - c.data(35); }});
      cases.push_back({"data[36]", at(195), [](const Cells& c) { return Fp(1) - c.data(36); }});
    } else {
      cases.push_back({"next state", at(194), [](const Cells& c) { return Fp(24) - c.data(35); }});
      cases.push_back({"data[36]", at(195), [](const Cells& c) { return -c.data(36); }});
    }
    cases.push_back({"address", at(196), [](const Cells& c) { return c.data(37, 1) - c.data(37) + Fp(8); }});
    cases.push_back({"data[38]", at(197), [](const Cells& c) { return c.data(38, 1) - c.data(38); }});
    cases.push_back({"data[39]", at(198), [](const Cells& c) { return c.data(39, 1) - c.data(39); }});
  }
  // The half-word mode checks all 24 layer rows on half_word_input, and the layer mode checks them
  // on word_input. Both place row i in data[40 + i].
  for (size_t i = 0; i < 24; ++i) {
    cases.push_back({"layer on the half words", {kPoseidon0, kLoad, kModeHalfWords, 199 + i},
                     [i](const Cells& c) { return poseidon2_external_row(half_word_input(c), i) - c.data(40 + i); }});
    // Rows 18 to 23 come from the next part's scratch; their values are the same layer rows.
    cases.push_back({"layer on the words", {kPoseidon0, kLoad, kModeLayer, 199 + i},
                     [i](const Cells& c) { return poseidon2_external_row(word_input(c), i) - c.data(40 + i); }});
  }
  // The word mode copies the eight loaded words into data[40..47] and keeps data[48..63] from row
  // 1.
  for (size_t j = 0; j < 8; ++j)
    cases.push_back({"loaded word", {kPoseidon0, kLoad, kModeWords, 199 + j},
                     [j](const Cells& c) { return loaded_word(c, j) - c.data(40 + j); }});
  for (size_t r = 0; r < 16; ++r)
    cases.push_back({"state kept", {kPoseidon0, kLoad, kModeWords, 207 + r},
                     [r](const Cells& c) { return c.data(48 + r, 1) - c.data(48 + r); }});
  expect_terms(cases);
  std::vector<ExtTermCase> ext;
  // The same ExtVal check at index 223 in each of the three modes.
  for (size_t mode : {kModeHalfWords, kModeWords, kModeLayer})
    ext.push_back({"ExtVal check", {kPoseidon0, kLoad, mode, 223}, [](const Cells& c) { return ext_val_check(c).coeffs(); }});
  expect_ext_terms(ext);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
