// The BabyBear prime field p = 15 * 2^27 + 1, elements held in Montgomery form (R = 2^32).
#pragma once

#include <cstdint>
#include <string>

namespace ornix {

class Fp {
 public:
  static constexpr uint32_t kP = 0x78000001;
  static constexpr uint32_t kMontOne = 0x0FFFFFFE;    // R mod p
  static constexpr uint32_t kReduceMul = 0x77FFFFFF;  // -p^-1 mod 2^32
  static constexpr uint32_t kRSquared = 0x45DDDDE3;   // R^2 mod p

  constexpr Fp() = default;
  // From a canonical integer: reduced modulo p, then into Montgomery form.
  constexpr Fp(uint32_t n) : w_(reduce(static_cast<uint64_t>(n % kP) * kRSquared)) {}
  static constexpr Fp from_u64(uint64_t n) { return Fp(static_cast<uint32_t>(n % kP)); }
  // A word already in Montgomery form, used unchanged.
  static constexpr Fp from_raw(uint32_t word) {
    Fp f;
    f.w_ = word;
    return f;
  }
  static constexpr Fp zero() { return Fp(); }
  static constexpr Fp one() { return from_raw(kMontOne); }
  // 0xFFFFFFFF: the marker of an unset witness cell.
  static constexpr Fp invalid() { return from_raw(0xFFFFFFFF); }

  constexpr uint32_t raw() const { return w_; }
  constexpr uint32_t as_u32() const {
    uint32_t v = reduce(w_);
    return v == kP ? 0 : v;
  }

  constexpr Fp operator+(Fp b) const {
    uint32_t s = w_ + b.w_;
    return from_raw(s >= kP ? s - kP : s);
  }
  constexpr Fp operator-(Fp b) const {
    uint32_t d = w_ - b.w_;
    return from_raw(w_ < b.w_ ? d + kP : d);
  }
  constexpr Fp operator-() const { return from_raw(w_ == 0 ? 0 : kP - w_); }
  constexpr Fp operator*(Fp b) const { return from_raw(reduce(static_cast<uint64_t>(w_) * b.w_)); }
  constexpr Fp& operator+=(Fp b) { return *this = *this + b; }
  constexpr Fp& operator-=(Fp b) { return *this = *this - b; }
  constexpr Fp& operator*=(Fp b) { return *this = *this * b; }
  constexpr bool operator==(const Fp&) const = default;

  constexpr Fp pow(uint64_t e) const {
    Fp result = one();
    Fp base = *this;
    while (e != 0) {
      if (e & 1) result *= base;
      e >>= 1;
      base *= base;
    }
    return result;
  }
  // The inverse of zero is zero.
  constexpr Fp inv() const { return pow(kP - 2); }

  // "0x" and eight lower-case hexadecimal digits of the canonical value.
  std::string to_string() const;

  // Montgomery reduction of t < p * 2^32.
  static constexpr uint32_t reduce(uint64_t t) {
    uint32_t m = static_cast<uint32_t>(t) * kReduceMul;
    uint64_t u = (t + static_cast<uint64_t>(m) * kP) >> 32;
    return static_cast<uint32_t>(u >= kP ? u - kP : u);
  }

 private:
  uint32_t w_ = 0;
};

static_assert(sizeof(Fp) == 4);

}  // namespace ornix
