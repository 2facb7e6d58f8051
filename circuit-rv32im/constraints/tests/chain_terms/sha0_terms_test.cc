// The Sha0 arm's explicit terms (the round checks of ShaLoadData, the message expansion's
// counter and schedule sums, the shared block of minors data[26..28]) and the first terms of
// the BigInt0 arm that follows it.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"

namespace ornix::chain_terms::rv32im {
namespace {

constexpr size_t kSha0 = 423, kLoadData = 200, kExpand = 287, kMinor4 = 351;
constexpr size_t kShared[] = {356, 358, 360};  // one block under data[26], data[27], data[28]
constexpr size_t kBigInt0 = 424, kBigIntA1 = 3, kBigIntA2 = 80;

// The message word w, bit i in data[100 + i], at a back.
std::array<Fp, 32> w_bits(const Cells& c, size_t back) {
  std::array<Fp, 32> x;
  for (size_t i = 0; i < 32; ++i) x[i] = c.data(100 + i, back);
  return x;
}
// σ0 = ROTR7 ⊕ ROTR18 ⊕ SHR3 and σ1 = ROTR17 ⊕ ROTR19 ⊕ SHR10, bit by bit.
std::array<Fp, 32> sigma(const std::array<Fp, 32>& x, size_t r1, size_t r2, size_t shift) {
  std::array<Fp, 32> s;
  for (size_t i = 0; i < 32; ++i) {
    const Fp two = xor2(x[(i + r1) % 32], x[(i + r2) % 32]);
    s[i] = i + shift < 32 ? xor2(two, x[i + shift]) : two;
  }
  return s;
}
Fp half(const std::array<Fp, 32>& bits, size_t from) {
  Fp v;
  for (size_t i = 0; i < 16; ++i) v += Fp(1u << i) * bits[from + i];
  return v;
}
// The low (from 0) or high (from 16) halves of σ1(w@2) + w@7 + σ0(w@15) + w@16: the σ0 bits
// and σ1's bits 0 to 22 from the scratch (σ0 bit 0 in 890 and bit 16 in 906, the others from
// 874 + i; σ1 bit 0 in 922, bit 16 in 929, the others from 906 + i), σ1's bits 23 to 31 formed
// from w@2.
Fp schedule_addends(const Cells& c, size_t from) {
  std::array<Fp, 32> s0, s1;
  const auto y = w_bits(c, 2);
  for (size_t i = 0; i < 32; ++i) {
    s0[i] = c.t(i == 0 ? 890 : i == 16 ? 906 : 874 + i);
    s1[i] = i <= 22 ? c.t(i == 0 ? 922 : i == 16 ? 929 : 906 + i) : xor2(y[(i + 17) % 32], y[(i + 19) % 32]);
  }
  return half(s1, from) + half(w_bits(c, 7), from) + half(s0, from) + half(w_bits(c, 16), from);
}
Fp carry(const Cells& c, size_t first) { return c.data(first) + Fp(2) * c.data(first + 1) + Fp(4) * c.data(first + 2); }

// One compression round: the words a, b, c, d are the new a word (data[36..67]) of 1 to 4 rows
// back, e, f, g, h the new e word (data[68..99]) of 1 to 4 rows back, W the message word
// (data[100..131]) and K's halves data[139] and data[140].
std::array<Fp, 32> word_bits(const Cells& c, size_t first, size_t back) {
  std::array<Fp, 32> x;
  for (size_t i = 0; i < 32; ++i) x[i] = c.data(first + i, back);
  return x;
}
Fp maj(Fp x, Fp y, Fp z) { return x * y + x * z + y * z - Fp(2) * x * y * z; }
Fp ch(Fp x, Fp y, Fp z) { return x * y - x * z + z; }
std::array<Fp, 32> big_sigma(const std::array<Fp, 32>& x, size_t r1, size_t r2, size_t r3) {
  std::array<Fp, 32> s;
  for (size_t i = 0; i < 32; ++i) s[i] = xor3(x[(i + r1) % 32], x[(i + r2) % 32], x[(i + r3) % 32]);
  return s;
}
// A 16-bit half of T1 = h + Σ1(e) + Ch(e, f, g) + K + W, summed without carries.
Fp t1_half(const Cells& c, size_t from) {
  const auto e = word_bits(c, 68, 1), f = word_bits(c, 68, 2), g = word_bits(c, 68, 3), h = word_bits(c, 68, 4);
  const auto s1 = big_sigma(e, 6, 11, 25), w = word_bits(c, 100, 0);
  std::array<Fp, 32> sum;
  for (size_t i = 0; i < 32; ++i) sum[i] = s1[i] + ch(e[i], f[i], g[i]) + w[i] + h[i];
  return half(sum, from) + c.data(from == 0 ? 139 : 140);
}
// A 16-bit half of Maj(a, b, c) + Σ0(a), summed without carries.
Fp a_addends_half(const Cells& c, size_t from) {
  const auto a = word_bits(c, 36, 1), b = word_bits(c, 36, 2), cc = word_bits(c, 36, 3);
  const auto s0 = big_sigma(a, 2, 13, 22);
  std::array<Fp, 32> sum;
  for (size_t i = 0; i < 32; ++i) sum[i] = maj(a[i], b[i], cc[i]) + s0[i];
  return half(sum, from);
}

// The scratch slots of the round and of the message schedule, stored for the next parts.
const bool kSlots = [] {
  auto& table = SlotTable::instance();
  auto add = [&](size_t slot, BaseExpr e) { table.add(slot, std::move(e), "Sha0"); };
  // σ0 of w[t−15] bit by bit (bit 0 in 890, bit 16 in 906), σ1 of w[t−2] bits 0 to 22 (bit 0
  // in 922, bit 16 in 929).
  for (size_t i = 0; i < 32; ++i) {
    const size_t slot = i == 0 ? 890 : i == 16 ? 906 : 874 + i;
    add(slot, [i](const Cells& c) { return sigma(w_bits(c, 15), 7, 18, 3)[i]; });
  }
  for (size_t i = 0; i <= 22; ++i) {
    const size_t slot = i == 0 ? 922 : i == 16 ? 929 : 906 + i;
    add(slot, [i](const Cells& c) { return sigma(w_bits(c, 2), 17, 19, 10)[i]; });
  }
  add(874, [](const Cells& c) { return Fp(2) * c.data(108, 2); });
  add(840, [](const Cells& c) { return t1_half(c, 0); });
  add(841, [](const Cells& c) { return t1_half(c, 16); });
  add(937, [](const Cells& c) { return half(w_bits(c, 0), 0); });
  add(938, [](const Cells& c) { return half(w_bits(c, 0), 16); });
  add(953, [](const Cells& c) { return half(word_bits(c, 36, 4), 0); });
  add(954, [](const Cells& c) { return half(word_bits(c, 36, 4), 16); });
  add(947, [](const Cells& c) { return c.t(840) + c.t(953); });
  add(948, [](const Cells& c) { return c.t(841) + c.t(954); });
  add(931, [](const Cells& c) { return carry(c, 193); });
  add(930, [](const Cells& c) { return Fp(65536) * carry(c, 193); });
  add(932, [](const Cells& c) { return Fp(65536) * carry(c, 196); });
  add(939, [](const Cells& c) { return a_addends_half(c, 0) + c.t(840); });
  add(941, [](const Cells& c) { return a_addends_half(c, 16) + c.t(841); });
  add(944, [](const Cells& c) { return half(word_bits(c, 36, 0), 0); });
  add(945, [](const Cells& c) { return half(word_bits(c, 36, 0), 16); });
  add(942, [](const Cells& c) { return carry(c, 199); });
  add(940, [](const Cells& c) { return Fp(65536) * carry(c, 199); });
  add(943, [](const Cells& c) { return Fp(65536) * carry(c, 202); });
  add(949, [](const Cells& c) { return half(word_bits(c, 68, 0), 0); });
  add(950, [](const Cells& c) { return half(word_bits(c, 68, 0), 16); });
  add(1003, [](const Cells& c) { return c.data(31, 1) + Fp(1) - c.data(31); });
  add(955, [](const Cells& c) { return Fp(2) * c.data(196); });
  // Stored by the next stretch for the BigInt0 arm.
  add(975, [](const Cells& c) { return Fp(1) + c.data(60); });
  add(976, [](const Cells& c) { return c.data(63) - c.data(67); });
  add(977, [](const Cells& c) { return c.data(64) - c.data(68); });
  add(978, [](const Cells& c) { return c.data(108) - (c.data(66) - Fp(1) - c.data(62)); });
  add(1001, [](const Cells& c) { return bit_check(c.data(29)); });
  add(1002, [](const Cells& c) { return bit_check(c.data(30)); });
  return true;
}();

TEST(ChainTermsSha0, Selectors) {
  std::vector<BlockCase> cases = {
      {"Sha0 arm", {kSha0}, [](const Cells& c) { return c.data(12); }},
      {"minor 0", {kSha0, 3}, [](const Cells& c) { return c.data(21); }},
      {"minor 1", {kSha0, 55}, [](const Cells& c) { return c.data(22); }},
      {"ShaLoadData", {kSha0, kLoadData}, [](const Cells& c) { return c.data(23); }},
      {"message expansion", {kSha0, kExpand}, [](const Cells& c) { return c.data(24); }},
      {"minor 4", {kSha0, kMinor4}, [](const Cells& c) { return c.data(25); }},
      {"BigInt0 arm", {kBigInt0}, [](const Cells& c) { return c.data(13); }},
      {"BigInt0 minor 0", {kBigInt0, kBigIntA1}, [](const Cells& c) { return c.data(21); }},
      {"BigInt0 minor 1", {kBigInt0, kBigIntA2}, [](const Cells& c) { return c.data(22); }},
  };
  for (size_t k = 0; k < 3; ++k)
    cases.push_back({"shared block", {kSha0, kShared[k]}, [k](const Cells& c) { return c.data(26 + k); }});
  expect_blocks(cases);
}

TEST(ChainTermsSha0, LoadDataRound) {
  auto at = [](size_t i) { return std::vector<size_t>{kSha0, kLoadData, i}; };
  std::vector<TermCase> cases = {
      // Indices the arm does not use: constant-zero terms.
      {"unused 7", at(7), [](const Cells&) { return Fp(0); }},
      {"unused 16", at(16), [](const Cells&) { return Fp(0); }},
      {"data[29] kept", at(136), [](const Cells& c) { return c.data(29, 1) - c.data(29); }},
      {"data[30] kept", at(137), [](const Cells& c) { return c.data(30, 1) - c.data(30); }},
      {"data[31] counts", at(138), [](const Cells& c) { return c.t(1003); }},
      {"data[32] kept", at(139), [](const Cells& c) { return c.data(32, 1) - c.data(32); }},
      {"data[33] kept", at(140), [](const Cells& c) { return c.data(33, 1) - c.data(33); }},
      {"counter", at(141), [](const Cells& c) { return (c.data(34, 1) + Fp(1)) * (Fp(1) - c.data(191)) - c.data(34); }},
      {"next state", at(142),
       [](const Cells& c) { return Fp(35) * c.data(191) + Fp(34) * (Fp(1) - c.data(191)) - c.data(35); }},
  };
  // Bit checks: the carries of the new a word, the new a word, the carries of the new e word,
  // the new e word.
  auto bits = [&](size_t index, size_t column, size_t count) {
    for (size_t i = 0; i < count; ++i)
      cases.push_back({"bit", at(index + i), [col = column + i](const Cells& c) { return bit_check(c.data(col)); }});
  };
  bits(56, 193, 6);
  bits(62, 36, 32);
  bits(96, 199, 6);
  bits(102, 68, 32);
  // The new a word is T1 + Σ0(a) + Maj(a, b, c), the new e word d + T1, per 16-bit half with
  // 3-bit carries (the low carry enters the high half), from the prepared sums.
  cases.push_back({"new a, low half", at(94), [](const Cells& c) { return c.t(944) + c.t(930) - c.t(939); }});
  cases.push_back({"new a, high half", at(95),
                   [](const Cells& c) { return c.t(945) + c.t(932) - c.t(941) - c.t(931); }});
  cases.push_back({"new e, low half", at(134), [](const Cells& c) { return c.t(949) + c.t(940) - c.t(947); }});
  cases.push_back({"new e, high half", at(135),
                   [](const Cells& c) { return c.t(950) + c.t(943) - c.t(948) - c.t(942); }});
  const size_t zero_cells[] = {150, 155, 159, 164, 168, 173, 181, 183, 185};
  for (size_t i = 0; i < 9; ++i)
    cases.push_back({"zero cell", at(143 + i), [col = zero_cells[i]](const Cells& c) { return c.data(col); }});
  expect_terms(cases);
}

TEST(ChainTermsSha0, MessageExpansion) {
  auto at = [](size_t i) { return std::vector<size_t>{kSha0, kExpand, i}; };
  // The is-zero test of v = 47 − data[34]@1: flag data[191], inverse data[192].
  auto v = [](const Cells& c) { return Fp(47) - c.data(34, 1); };
  expect_terms({
      {"flag bit", at(0), [](const Cells& c) { return bit_check(c.data(191)); }},
      {"inverse", at(1), [=](const Cells& c) { return v(c) * c.data(192) - (Fp(1) - c.data(191)); }},
      {"flag", at(2), [=](const Cells& c) { return v(c) * c.data(191); }},
      {"flag and inverse", at(3), [](const Cells& c) { return c.data(192) * c.data(191); }},
      {"4", at(4), [](const Cells& c) { return c.data(132) + Fp(1); }},
      {"5", at(5), [](const Cells& c) { return c.data(137) - Fp(1); }},
      {"6", at(6), [](const Cells& c) { return c.data(138) - Fp(2) * c.data(0); }},
      {"unused 7", at(7), [](const Cells&) { return Fp(0); }},
      {"8", at(8), [](const Cells& c) { return c.data(133) - c.data(33, 1) - c.data(34, 1) - Fp(16); }},
      {"9", at(9), [](const Cells& c) { return c.data(135) - c.data(139); }},
      {"10", at(10), [](const Cells& c) { return c.data(136) - c.data(140); }},
      {"11", at(11), [](const Cells& c) { return c.data(177) - Fp(1); }},
      {"12", at(12), [](const Cells& c) { return c.data(134) + c.data(178) - (c.data(138) - Fp(1)); }},
      {"bit check of data[195]", at(15), [](const Cells& c) { return bit_check(c.data(195)); }},
      // The schedule word against σ1(w[t−2]) + w[t−7] + σ0(w[t−15]) + w[t−16], per 16-bit half
      // with 3-bit carries.
      {"schedule low half", at(51),
       [](const Cells& c) {
         return c.t(937) - schedule_addends(c, 0) + c.t(930);
       }},
      {"new e, low half", at(131),
       [](const Cells& c) { return c.t(949) - (c.t(947) - Fp(65536) * carry(c, 205)); }},
      {"schedule high half", at(52),
       [](const Cells& c) {
         return c.t(938) - (schedule_addends(c, 16) + c.t(931)) + c.t(932);
       }},
  });
}

TEST(ChainTermsSha0, Minor4AndSharedBlock) {
  expect_terms({
      // The new a word's low half against the a word of 68 rows back and d (the state's word
      // added back at the end of a block).
      {"state word sum, low half", {kSha0, kMinor4, 46},
       [](const Cells& c) {
         return c.t(944) - (half(word_bits(c, 36, 68), 0) + c.t(953) -
                            Fp(65536) * (c.data(195) + Fp(4) * c.data(197) + c.t(955)));
       }},
      {"conditional equality", {kSha0, kMinor4, 6},
       [](const Cells& c) { return c.data(193) * (c.data(32, 1) - c.data(191)); }},
      // A prepared bit check folded in two minors at different indices.
      {"bit check of data[195]", {kSha0, kMinor4, 8}, [](const Cells& c) { return bit_check(c.data(195)); }},
      {"unused 98", {kSha0, kMinor4, 98}, [](const Cells&) { return Fp(0); }},
      {"unused 107", {kSha0, kMinor4, 107}, [](const Cells&) { return Fp(0); }},
      {"shared block constant", {kSha0, kShared[0], 0}, [](const Cells&) { return -Fp(1); }},
      // Minor 4 begins with the is-zero test of 3 − data[34]@1 (flag data[191], inverse
      // data[192]) and a bit check of data[193].
      {"minor 4 flag bit", {kSha0, kMinor4, 0}, [](const Cells& c) { return bit_check(c.data(191)); }},
      {"minor 4 inverse", {kSha0, kMinor4, 1},
       [](const Cells& c) {
         return c.data(191) + Fp(3) * c.data(192) - c.data(192) * c.data(34, 1) - Fp(1);
       }},
      {"minor 4 flag", {kSha0, kMinor4, 2},
       [](const Cells& c) { return Fp(3) * c.data(191) - c.data(191) * c.data(34, 1); }},
      {"minor 4 flag and inverse", {kSha0, kMinor4, 3}, [](const Cells& c) { return c.data(191) * c.data(192); }},
      {"minor 4 carry bit", {kSha0, kMinor4, 4}, [](const Cells& c) { return bit_check(c.data(193)); }},
  });
  // The shared block's first six terms: the control values data[29..34] are zero.
  std::vector<TermCase> shared;
  for (size_t k = 1; k <= 6; ++k)
    shared.push_back({"shared block control value", {kSha0, kShared[0], k},
                      [k](const Cells& c) { return -c.data(28 + k); }});
  expect_terms(shared);
  // The shared block is one sum closed under three selectors.
  std::vector<SameCase> cases;
  for (size_t i = 0; i <= 22; ++i) {
    cases.push_back({"shared block", {kSha0, kShared[1], i}, {kSha0, kShared[0], i}});
    cases.push_back({"shared block", {kSha0, kShared[2], i}, {kSha0, kShared[0], i}});
  }
  expect_same(cases);
}

TEST(ChainTermsSha0, BigInt0Start) {
  std::vector<TermCase> cases;
  for (size_t minor : {kBigIntA1, kBigIntA2}) {
    cases.push_back({"cell is −1", {kBigInt0, minor, 0}, [](const Cells& c) { return Fp(1) + c.data(51); }});
    cases.push_back({"cell is 1", {kBigInt0, minor, 1}, [](const Cells& c) { return c.data(56) - Fp(1); }});
    cases.push_back({"unused 3", {kBigInt0, minor, 3}, [](const Cells&) { return Fp(0); }});
  }
  cases.push_back({"unused 13", {kBigInt0, kBigIntA1, 13}, [](const Cells&) { return Fp(0); }});
  expect_terms(cases);
  // Both minors begin with the same three terms.
  expect_same({{"shared start", {kBigInt0, kBigIntA2, 2}, {kBigInt0, kBigIntA1, 2}}});
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
