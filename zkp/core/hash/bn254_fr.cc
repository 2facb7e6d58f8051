/*
 * Implements Bn254Fr arithmetic on four 64-bit little-endian limbs held in Montgomery form, R =
 * 2^256. Plain integers enter by a mont_mul with R^2 (from_u64, from_canonical, from_le_bytes,
 * from_decimal) and leave by a mont_mul with the integer 1 (canonical). Addition and subtraction
 * act on the Montgomery limbs directly, each with one correction by r. Inversion raises to r - 2
 * through pow.
 */
#include "zkp/core/hash/bn254_fr.h"

namespace ornix {
namespace {

using Limbs = Bn254Fr::Limbs;
using u128 = unsigned __int128;
constexpr const Limbs& kR = Bn254Fr::kModulus;

constexpr bool geq(const Limbs& a, const Limbs& b) {
  for (int i = 3; i >= 0; --i)
    if (a[i] != b[i]) return a[i] > b[i];
  // Equal limbs count as not below, so is_canonical rejects v == r itself.
  return true;
}

// a - b, returning the borrow.
constexpr uint64_t sub_into(Limbs& out, const Limbs& a, const Limbs& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u128 d = u128(a[i]) - b[i] - borrow;
    out[i] = static_cast<uint64_t>(d);
    // When a[i] < b[i] + borrow the 128-bit difference wraps, which sets bit 64, so that bit alone
    // is the next borrow.
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
}

constexpr uint64_t add_into(Limbs& out, const Limbs& a, const Limbs& b) {
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    u128 s = u128(a[i]) + b[i] + carry;
    out[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  return carry;
}

// -r^-1 mod 2^64 by Newton iteration (each step doubles the correct low bits).
constexpr uint64_t compute_inv() {
  uint64_t inv = 1;
  // kR[0] is odd, so 1 is its inverse to one bit; six doublings reach 64 bits and the seventh is
  // spare. Negating then gives the Montgomery factor.
  for (int i = 0; i < 7; ++i) inv *= 2 - kR[0] * inv;
  return ~inv + 1;
}
constexpr uint64_t kInv = compute_inv();
static_assert(kR[0] * kInv == ~uint64_t(0), "r * (-r^-1) must be -1 mod 2^64");

// 2^k mod r by doubling, for the Montgomery radix powers.
constexpr Limbs pow2_mod_r(int k) {
  Limbs x = {1, 0, 0, 0};
  for (int i = 0; i < k; ++i) {
    Limbs d;
    add_into(d, x, x);  // r < 2^254, so no carry out of 256 bits
    if (geq(d, kR)) sub_into(d, d, kR);
    x = d;
  }
  return x;
}
constexpr Limbs kRMod = pow2_mod_r(256);        // one in Montgomery form
constexpr Limbs kRSquared = pow2_mod_r(512);    // brings canonical values into Montgomery form

}  // namespace

Limbs Bn254Fr::mont_mul(const Limbs& a, const Limbs& b) {
  // Coarsely integrated operand scanning.
  uint64_t t[6] = {};
  for (int i = 0; i < 4; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      u128 s = u128(a[j]) * b[i] + t[j] + carry;
      t[j] = static_cast<uint64_t>(s);
      carry = static_cast<uint64_t>(s >> 64);
    }
    u128 s = u128(t[4]) + carry;
    t[4] = static_cast<uint64_t>(s);
    t[5] = static_cast<uint64_t>(s >> 64);

    // Picking m this way makes t[0] + m * kR[0] zero mod 2^64, so the loop below can drop that low
    // word by writing each sum one word lower, dividing t by 2^64.
    const uint64_t m = t[0] * kInv;
    s = u128(m) * kR[0] + t[0];
    carry = static_cast<uint64_t>(s >> 64);
    for (int j = 1; j < 4; ++j) {
      s = u128(m) * kR[j] + t[j] + carry;
      t[j - 1] = static_cast<uint64_t>(s);
      carry = static_cast<uint64_t>(s >> 64);
    }
    s = u128(t[4]) + carry;
    t[3] = static_cast<uint64_t>(s);
    t[4] = t[5] + static_cast<uint64_t>(s >> 64);
  }
  Limbs out = {t[0], t[1], t[2], t[3]};
  // After four divisions by 2^64 the value a*b/2^256 is below 2r for inputs below r; t[4] holds a
  // possible bit above 256, and one subtraction makes the result canonical.
  if (t[4] != 0 || geq(out, kR)) sub_into(out, out, kR);
  return out;
}

Bn254Fr Bn254Fr::one() { return from_mont(kRMod); }

Bn254Fr Bn254Fr::from_u64(uint64_t v) {
  // v * R^2 / R = v * R mod r, the Montgomery form of v.
  return from_mont(mont_mul({v, 0, 0, 0}, kRSquared));
}

bool Bn254Fr::is_canonical(const Limbs& v) { return !geq(v, kR); }

std::optional<Bn254Fr> Bn254Fr::from_canonical(const Limbs& v) {
  if (!is_canonical(v)) return std::nullopt;
  return from_mont(mont_mul(v, kRSquared));
}

std::optional<Bn254Fr> Bn254Fr::from_le_bytes(std::span<const uint8_t, 32> bytes) {
  Limbs v{};
  // Byte i goes to limb i/8 at bit 8*(i%8); byte 9 lands in bits 8-15 of limb 1.
  for (size_t i = 0; i < 32; ++i) v[i / 8] |= uint64_t(bytes[i]) << (8 * (i % 8));
  return from_canonical(v);
}

std::optional<Bn254Fr> Bn254Fr::from_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Limbs v{};
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Horner step v = 10v + digit: for "12" v becomes 1, then 12. Leading zeros are accepted.
    uint64_t carry = static_cast<uint64_t>(c - '0');
    for (int i = 0; i < 4; ++i) {
      u128 s = u128(v[i]) * 10 + carry;
      v[i] = static_cast<uint64_t>(s);
      carry = static_cast<uint64_t>(s >> 64);
    }
    if (carry != 0) return std::nullopt;  // beyond 256 bits
  }
  return from_canonical(v);
}

Limbs Bn254Fr::canonical() const { return mont_mul(m_, {1, 0, 0, 0}); }

std::array<uint8_t, 32> Bn254Fr::to_le_bytes() const {
  const Limbs v = canonical();
  std::array<uint8_t, 32> out;
  for (size_t i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(v[i / 8] >> (8 * (i % 8)));
  return out;
}

Bn254Fr Bn254Fr::operator+(const Bn254Fr& b) const {
  Limbs s;
  add_into(s, m_, b.m_);  // both below r < 2^254: no carry out
  if (geq(s, kR)) sub_into(s, s, kR);
  return from_mont(s);
}

Bn254Fr Bn254Fr::operator-(const Bn254Fr& b) const {
  Limbs d;
  // On a borrow the limbs hold m_ - b + 2^256; adding r wraps that carry away and leaves m_ - b +
  // r.
  if (sub_into(d, m_, b.m_)) add_into(d, d, kR);
  return from_mont(d);
}

Bn254Fr Bn254Fr::pow(const Limbs& e) const {
  Bn254Fr result = one();
  for (int i = 255; i >= 0; --i) {
    result = result.square();
    if ((e[i / 64] >> (i % 64)) & 1) result *= *this;
  }
  return result;
}

Bn254Fr Bn254Fr::inv() const {
  Limbs e;
  // By Fermat, a^(r-2) is the inverse of a nonzero a; zero maps to zero.
  sub_into(e, kR, {2, 0, 0, 0});
  return pow(e);
}

}  // namespace ornix
