// The Sha0 round's prepared values: the bits of Σ0(a) and Maj(a, b, c), the carry-free halves
// of T1, and the halves of W and h, kept in scratch slots for the round's checks. They are
// checked where the round's new a and new e words take them.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Bit i of the words of one round: a, b, c from the new a word one to three rows back, e, f, g,
// h from the new e word one to four rows back, w the row's message word.
X a_bit(size_t i) { return d(36 + i % 32, 1); }
X b_bit(size_t i) { return d(36 + i % 32, 2); }
X c_bit(size_t i) { return d(36 + i % 32, 3); }
X e_bit(size_t i, size_t back = 1) { return d(68 + i % 32, back); }
X w_bit(size_t i) { return d(100 + i); }

X xor2(const X& x, const X& y) { return x + y - 2 * x * y; }
X xor3(const X& x, const X& y, const X& z) { return x + y + z - 2 * (x * y + x * z + y * z) + 4 * x * y * z; }
X maj(const X& x, const X& y, const X& z) { return x * y + x * z + y * z - 2 * x * y * z; }
X ch(const X& x, const X& y, const X& z) { return x * y - x * z + z; }
X big_sigma0(size_t i) { return xor3(a_bit(i + 2), a_bit(i + 13), a_bit(i + 22)); }
X big_sigma1(size_t i) { return xor3(e_bit(i + 6), e_bit(i + 11), e_bit(i + 25)); }
X maj_bit(size_t i) { return maj(a_bit(i), b_bit(i), c_bit(i)); }

// Σ_{i<16} 2^i · f(from + i).
template <typename F>
X half(size_t from, F f) {
  X v = 0;
  for (size_t i = 0; i < 16; ++i) v = v + pow2(static_cast<unsigned>(i)) * f(from + i);
  return v;
}

// The slots of the bits of Σ0(a) (bit 0 in 823, bit 16 in 839, the others in 807 + i) and of
// Maj(a, b, c) bits 0 to 21 (bit 0 in 801, bit 16 in 807, the others in 785 + i).
size_t sigma0_slot(size_t i) { return i == 0 ? 823 : i == 16 ? 839 : 807 + i; }
size_t maj_slot(size_t i) { return i == 0 ? 801 : i == 16 ? 807 : 785 + i; }

// Bit 22 of Maj from its three prepared factors.
X maj_bit22() { return t(784) + c_bit(22) * t(785) + b_bit(22) * c_bit(22) * t(783); }

const bool kSlotsRegistered = [] {
  auto& slots = SlotTable::instance();
  const char* where = "Sha0 round values";
  const char* formed = "Sha0 round values as formed";
  // Read from the part before: pieces of Σ0's bits 22 to 31 and the low bytes of W.
  slots.add(762, 2 * d(60, 1), where);
  slots.add(763, xor2(d(39, 1), d(48, 1)), where);
  slots.add(764, xor2(d(39, 1), d(48, 1)) + d(60, 1), where);
  slots.add(756, 2 * d(61, 1), where);
  slots.add(757, 2 * d(63, 1), where);
  const size_t pair_slots[] = {765, 766, 768, 769, 771, 773, 775, 777, 779};
  for (size_t i = 23; i <= 31; ++i) slots.add(pair_slots[i - 23], xor2(a_bit(i + 13), a_bit(i + 22)), where);
  const std::pair<size_t, size_t> doubled[] = {{24, 767}, {26, 770}, {27, 772}, {28, 774},
                                               {29, 776}, {30, 778}, {31, 780}};
  for (const auto& [i, slot] : doubled) slots.add(slot, 2 * a_bit(i + 2), where);
  X low_byte = 0, high_byte = 0;
  for (size_t i = 0; i < 8; ++i) {
    low_byte = low_byte + pow2(static_cast<unsigned>(i)) * w_bit(i);
    high_byte = high_byte + pow2(static_cast<unsigned>(i)) * w_bit(16 + i);
  }
  slots.add(781, low_byte, where);
  slots.add(782, high_byte, where);

  // Σ0(a): every bit by its value; bits 22 to 31 also as this stretch forms them.
  for (size_t i = 0; i < 32; ++i) slots.add(sigma0_slot(i), big_sigma0(i), where);
  slots.add(829, t(764) - t(762) * t(763), formed);
  // The slot of 2·a_(i+2) for bits 23 to 31.
  const size_t twice[] = {756, 767, 757, 770, 772, 774, 776, 778, 780};
  for (size_t i = 23; i <= 31; ++i) {
    const X u = t(pair_slots[i - 23]), two_z = t(twice[i - 23]), z = a_bit(i + 2);
    slots.add(807 + i, u + z - two_z * u, formed);
  }
  // Maj(a, b, c) bits 0 to 21 and the factors of bit 22.
  for (size_t i = 0; i < 22; ++i) slots.add(maj_slot(i), maj_bit(i), where);
  slots.add(785, a_bit(22) * b_bit(22), where);
  slots.add(784, a_bit(22) * b_bit(22) + a_bit(22) * c_bit(22) - 2 * a_bit(22) * b_bit(22) * c_bit(22), where);
  slots.add(783, 1 - a_bit(22), where);
  // T1's halves without carries, and the halves of W and h.
  for (size_t from : {0, 16}) {
    const X t1 = half(from, [](size_t i) { return big_sigma1(i) + ch(e_bit(i), e_bit(i, 2), e_bit(i, 3)) + w_bit(i) + e_bit(i, 4); });
    slots.add(from == 0 ? 840 : 841, t1 + d(from == 0 ? 139 : 140), where);
    slots.add(from == 0 ? 937 : 938, half(from, w_bit), where);
    slots.add(from == 0 ? 956 : 957, half(from, [](size_t i) { return e_bit(i, 4); }), where);
  }
  slots.add(987, 256 * d(124), where);
  X w_low = t(781), w_high = t(782) + t(987);
  for (size_t i = 8; i < 16; ++i) w_low = w_low + pow2(static_cast<unsigned>(i)) * d(100 + i);
  for (size_t i = 9; i < 16; ++i) w_high = w_high + pow2(static_cast<unsigned>(i)) * d(116 + i);
  slots.add(937, w_low, formed);
  slots.add(938, w_high, formed);
  return true;
}();

// The round's addends of the new a word per 16-bit half, from the prepared slots: the Maj bits
// (bit 22 from its factors, bits 23 to 31 from the cells), the Σ0 bits and T1's half.
X a_addends(size_t from) {
  return half(from, [](size_t i) { return i < 22 ? t(maj_slot(i)) : i == 22 ? maj_bit22() : maj_bit(i); }) +
         half(from, [](size_t i) { return t(sigma0_slot(i)); }) + t(from == 0 ? 840 : 841);
}
X carry(size_t first) { return d(first) + 2 * d(first + 1) + 4 * d(first + 2); }

TEST(ChainTermsSha0RoundSlots, NewWordsFromThePreparedValues) {
  ASSERT_TRUE(kSlotsRegistered);
  const Path round{423, 200};
  const X new_a_low = half(0, [](size_t i) { return d(36 + i); }), new_a_high = half(16, [](size_t i) { return d(36 + i); });
  const X new_e_low = half(0, [](size_t i) { return d(68 + i); }), new_e_high = half(16, [](size_t i) { return d(68 + i); });
  const X d_low = half(0, [](size_t i) { return d(36 + i, 4); }), d_high = half(16, [](size_t i) { return d(36 + i, 4); });
  expect_terms({
      {"new a, low half", at(round, 94), new_a_low + 65536 * carry(193) - a_addends(0)},
      {"new a, high half", at(round, 95), new_a_high + 65536 * carry(196) - a_addends(16) - carry(193)},
      {"new e, low half", at(round, 134), new_e_low + 65536 * carry(199) - t(840) - d_low},
      {"new e, high half", at(round, 135), new_e_high + 65536 * carry(202) - t(841) - d_high - carry(199)},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
