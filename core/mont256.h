// A prime field below 2^254 as four 64-bit limbs in Montgomery form (R = 2^256), generic over a
// parameter type that holds only `kModulus` (least significant limb first). The BN254 scalar
// field of the "poseidon_254" suite and both BN254 fields of the Groth16 check are instances.
// Not constant-time: everything it is used for is public.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ornix {

namespace mont256 {

using Limbs = std::array<uint64_t, 4>;  // least significant limb first
using u128 = unsigned __int128;

constexpr bool geq(const Limbs& a, const Limbs& b) {
  for (int i = 3; i >= 0; --i)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

// a - b, returning the borrow.
constexpr uint64_t sub_into(Limbs& out, const Limbs& a, const Limbs& b) {
  uint64_t borrow = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    u128 d = u128(a[i]) - b[i] - borrow;
    out[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
}

constexpr uint64_t add_into(Limbs& out, const Limbs& a, const Limbs& b) {
  uint64_t carry = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    u128 s = u128(a[i]) + b[i] + carry;
    out[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  return carry;
}

// -m^-1 mod 2^64 by Newton iteration (each step doubles the correct low bits).
constexpr uint64_t neg_inverse(uint64_t m0) {
  uint64_t inv = 1;
  for (int i = 0; i < 7; ++i) inv *= 2 - m0 * inv;
  return ~inv + 1;
}

// 2^k mod m by doubling, for the Montgomery radix powers.
constexpr Limbs pow2_mod(const Limbs& m, int k) {
  Limbs x = {1, 0, 0, 0};
  for (int i = 0; i < k; ++i) {
    Limbs d{};
    add_into(d, x, x);  // m < 2^254, so no carry out of 256 bits
    if (geq(d, m)) sub_into(d, d, m);
    x = d;
  }
  return x;
}

}  // namespace mont256

template <typename Params>
class Mont256 {
 public:
  using Limbs = mont256::Limbs;

  static constexpr Limbs kModulus = Params::kModulus;
  static_assert(kModulus[3] < (uint64_t(1) << 62), "the modulus must lie below 2^254");

  constexpr Mont256() = default;
  static constexpr Mont256 zero() { return Mont256(); }
  static constexpr Mont256 one() { return from_mont(kRMod); }
  static constexpr Mont256 from_u64(uint64_t v) { return from_mont(mont_mul({v, 0, 0, 0}, kRSquared)); }
  // A canonical integer; nothing when it is not below the modulus.
  static constexpr std::optional<Mont256> from_canonical(const Limbs& v) {
    if (!is_canonical(v)) return std::nullopt;
    return from_mont(mont_mul(v, kRSquared));
  }
  // 32 bytes as a 256-bit little-endian integer; nothing when it is not below the modulus.
  static std::optional<Mont256> from_le_bytes(std::span<const uint8_t, 32> bytes) {
    return from_canonical(limbs_from_le_bytes(bytes));
  }
  // Decimal digits only; nothing for an empty text, another character or a value not below
  // the modulus.
  static std::optional<Mont256> from_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Limbs v{};
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      uint64_t carry = static_cast<uint64_t>(c - '0');
      for (int i = 0; i < 4; ++i) {
        mont256::u128 s = mont256::u128(v[i]) * 10 + carry;
        v[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
      }
      if (carry != 0) return std::nullopt;  // beyond 256 bits
    }
    return from_canonical(v);
  }

  static constexpr bool is_canonical(const Limbs& v) { return !mont256::geq(v, kModulus); }
  static Limbs limbs_from_le_bytes(std::span<const uint8_t, 32> bytes) {
    Limbs v{};
    for (size_t i = 0; i < 32; ++i) v[i / 8] |= uint64_t(bytes[i]) << (8 * (i % 8));
    return v;
  }

  constexpr Limbs canonical() const { return mont_mul(m_, {1, 0, 0, 0}); }
  std::array<uint8_t, 32> to_le_bytes() const {
    const Limbs v = canonical();
    std::array<uint8_t, 32> out;
    for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(v[i / 8] >> (8 * (i % 8)));
    return out;
  }

  constexpr Mont256 operator+(const Mont256& b) const {
    Limbs s{}, d{};
    mont256::add_into(s, m_, b.m_);  // both below the modulus < 2^254: no carry out
    return from_mont(mont256::sub_into(d, s, kModulus) ? s : d);
  }
  constexpr Mont256 operator-(const Mont256& b) const {
    Limbs d{};
    if (mont256::sub_into(d, m_, b.m_)) mont256::add_into(d, d, kModulus);
    return from_mont(d);
  }
  constexpr Mont256 operator-() const { return zero() - *this; }
  constexpr Mont256 operator*(const Mont256& b) const { return from_mont(mont_mul(m_, b.m_)); }
  constexpr Mont256& operator+=(const Mont256& b) { return *this = *this + b; }
  constexpr Mont256& operator-=(const Mont256& b) { return *this = *this - b; }
  constexpr Mont256& operator*=(const Mont256& b) { return *this = *this * b; }
  constexpr Mont256 square() const { return *this * *this; }
  constexpr Mont256 dbl() const { return *this + *this; }
  constexpr bool is_zero() const { return m_ == Limbs{}; }
  constexpr Mont256 pow(const Limbs& e) const {
    Mont256 result = one();
    for (int i = 255; i >= 0; --i) {
      result = result.square();
      if ((e[i / 64] >> (i % 64)) & 1) result *= *this;
    }
    return result;
  }
  // The inverse of zero is zero.
  constexpr Mont256 inv() const {
    Limbs e{};
    mont256::sub_into(e, kModulus, {2, 0, 0, 0});
    return pow(e);
  }
  constexpr bool operator==(const Mont256&) const = default;

  constexpr const Limbs& mont_limbs() const { return m_; }
  // The element whose Montgomery form is `m`, which must lie below the modulus.
  static constexpr Mont256 from_mont_limbs(const Limbs& m) { return from_mont(m); }

 private:
  static constexpr uint64_t kInv = mont256::neg_inverse(kModulus[0]);
  static_assert(kModulus[0] * kInv == ~uint64_t(0), "m * (-m^-1) must be -1 mod 2^64");
  static constexpr Limbs kRMod = mont256::pow2_mod(kModulus, 256);      // one in Montgomery form
  static constexpr Limbs kRSquared = mont256::pow2_mod(kModulus, 512);  // canonical to Montgomery

  static constexpr Mont256 from_mont(const Limbs& m) {
    Mont256 f;
    f.m_ = m;
    return f;
  }

  // a * b / 2^256 mod m for a, b below m, by coarsely integrated operand scanning. The modulus
  // lies below 2^254, so the running sum never needs a fifth limb (the "no-carry" form).
  static constexpr Limbs mont_mul(const Limbs& a, const Limbs& b) {
    using mont256::u128;
    uint64_t t[4] = {};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      u128 s = u128(a[0]) * b[i] + t[0];
      uint64_t carry_a = static_cast<uint64_t>(s >> 64);
      const uint64_t t0 = static_cast<uint64_t>(s);
      const uint64_t m = t0 * kInv;
      u128 r = u128(m) * kModulus[0] + t0;
      uint64_t carry_m = static_cast<uint64_t>(r >> 64);
#pragma GCC unroll 3
      for (int j = 1; j < 4; ++j) {
        s = u128(a[j]) * b[i] + t[j] + carry_a;
        carry_a = static_cast<uint64_t>(s >> 64);
        r = u128(m) * kModulus[j] + static_cast<uint64_t>(s) + carry_m;
        t[j - 1] = static_cast<uint64_t>(r);
        carry_m = static_cast<uint64_t>(r >> 64);
      }
      t[3] = carry_a + carry_m;
    }
    Limbs out = {t[0], t[1], t[2], t[3]};
    Limbs reduced{};
    return mont256::sub_into(reduced, out, kModulus) ? out : reduced;
  }

  Limbs m_{};
};

}  // namespace ornix
