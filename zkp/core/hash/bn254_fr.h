// The BN254 scalar field, r = 21888242871839275222246405745257275088548364400416034343698204186575808495617,
// as four 64-bit limbs in Montgomery form (R = 2^256).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ornix {

class Bn254Fr {
 public:
  using Limbs = std::array<uint64_t, 4>;  // least significant limb first

  static constexpr Limbs kModulus = {0x43e1f593f0000001ULL, 0x2833e84879b97091ULL,
                                     0xb85045b68181585dULL, 0x30644e72e131a029ULL};

  constexpr Bn254Fr() = default;
  static constexpr Bn254Fr zero() { return Bn254Fr(); }
  static Bn254Fr one();
  static Bn254Fr from_u64(uint64_t v);
  // A canonical integer; nothing when it is not below r.
  static std::optional<Bn254Fr> from_canonical(const Limbs& v);
  // 32 bytes as a 256-bit little-endian integer; nothing when it is not below r.
  static std::optional<Bn254Fr> from_le_bytes(std::span<const uint8_t, 32> bytes);
  // Decimal digits only; nothing for an empty text, another character or a value not below r.
  static std::optional<Bn254Fr> from_decimal(std::string_view text);

  static bool is_canonical(const Limbs& v);  // v < r

  Limbs canonical() const;
  std::array<uint8_t, 32> to_le_bytes() const;

  Bn254Fr operator+(const Bn254Fr& b) const;
  Bn254Fr operator-(const Bn254Fr& b) const;
  Bn254Fr operator*(const Bn254Fr& b) const { return from_mont(mont_mul(m_, b.m_)); }
  Bn254Fr& operator+=(const Bn254Fr& b) { return *this = *this + b; }
  Bn254Fr& operator-=(const Bn254Fr& b) { return *this = *this - b; }
  Bn254Fr& operator*=(const Bn254Fr& b) { return *this = *this * b; }
  Bn254Fr square() const { return *this * *this; }
  Bn254Fr pow(const Limbs& e) const;
  // The inverse of zero is zero.
  Bn254Fr inv() const;
  bool operator==(const Bn254Fr&) const = default;

  const Limbs& mont_limbs() const { return m_; }

 private:
  static constexpr Bn254Fr from_mont(const Limbs& m) {
    Bn254Fr f;
    f.m_ = m;
    return f;
  }
  // a * b / 2^256 mod r for a, b < r.
  static Limbs mont_mul(const Limbs& a, const Limbs& b);

  Limbs m_{};
};

}  // namespace ornix
