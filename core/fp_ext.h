// The degree-4 extension Fp[x] / (x^4 + 11).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/fp.h"

namespace ornix {

class FpExt {
 public:
  // 11 and -11 as Montgomery words.
  static constexpr Fp kBeta = Fp::from_raw(0x37FFFFE9);
  static constexpr Fp kNBeta = Fp::from_raw(0x40000018);

  constexpr FpExt() = default;
  constexpr FpExt(Fp a) : c_{a, Fp(), Fp(), Fp()} {}
  constexpr FpExt(Fp c0, Fp c1, Fp c2, Fp c3) : c_{c0, c1, c2, c3} {}
  static constexpr FpExt zero() { return FpExt(); }
  static constexpr FpExt one() { return FpExt(Fp::one()); }

  constexpr Fp operator[](size_t i) const { return c_[i]; }
  constexpr Fp& operator[](size_t i) { return c_[i]; }
  constexpr const std::array<Fp, 4>& coeffs() const { return c_; }

  constexpr FpExt operator+(const FpExt& b) const {
    return {c_[0] + b.c_[0], c_[1] + b.c_[1], c_[2] + b.c_[2], c_[3] + b.c_[3]};
  }
  constexpr FpExt operator-(const FpExt& b) const {
    return {c_[0] - b.c_[0], c_[1] - b.c_[1], c_[2] - b.c_[2], c_[3] - b.c_[3]};
  }
  constexpr FpExt operator-() const { return {-c_[0], -c_[1], -c_[2], -c_[3]}; }
  constexpr FpExt operator*(Fp b) const { return {c_[0] * b, c_[1] * b, c_[2] * b, c_[3] * b}; }
  // Each lane's products are summed as words before one reduction: below p^2 each, at most
  // four sum below 2^64, and one subtraction of p * 2^32 brings the sum into the reduction's
  // range (t < p * 2^32).
  constexpr FpExt operator*(const FpExt& b) const {
    const uint64_t a0 = c_[0].raw(), a1 = c_[1].raw(), a2 = c_[2].raw(), a3 = c_[3].raw();
    const uint64_t y0 = b.c_[0].raw(), y1 = b.c_[1].raw(), y2 = b.c_[2].raw(), y3 = b.c_[3].raw();
    const uint64_t nb = kNBeta.raw();
    const uint64_t s0 = reduce_sum(a1 * y3 + a2 * y2 + a3 * y1);
    const uint64_t s1 = reduce_sum(a2 * y3 + a3 * y2);
    const uint64_t s2 = reduce_sum(a3 * y3);
    return {Fp::from_raw(reduce_sum(a0 * y0 + nb * s0)), Fp::from_raw(reduce_sum(a0 * y1 + a1 * y0 + nb * s1)),
            Fp::from_raw(reduce_sum(a0 * y2 + a1 * y1 + a2 * y0 + nb * s2)),
            Fp::from_raw(reduce_sum(a0 * y3 + a1 * y2 + a2 * y1 + a3 * y0))};
  }
  constexpr FpExt& operator+=(const FpExt& b) { return *this = *this + b; }
  constexpr FpExt& operator-=(const FpExt& b) { return *this = *this - b; }
  constexpr FpExt& operator*=(const FpExt& b) { return *this = *this * b; }
  constexpr FpExt& operator*=(Fp b) { return *this = *this * b; }
  constexpr bool operator==(const FpExt&) const = default;

  constexpr FpExt pow(uint64_t e) const {
    FpExt result = one();
    FpExt base = *this;
    while (e != 0) {
      if (e & 1) result *= base;
      e >>= 1;
      base *= base;
    }
    return result;
  }

  // The inverse of zero is zero.
  constexpr FpExt inv() const {
    const auto& a = c_;
    Fp b0 = a[0] * a[0] + kBeta * (a[1] * (a[3] + a[3]) - a[2] * a[2]);
    Fp b2 = a[0] * (a[2] + a[2]) - a[1] * a[1] + kBeta * (a[3] * a[3]);
    Fp ni = (b0 * b0 + kBeta * (b2 * b2)).inv();
    b0 *= ni;
    b2 *= ni;
    return {a[0] * b0 + kBeta * a[2] * b2, -a[1] * b0 + kNBeta * a[3] * b2, -a[0] * b2 + a[2] * b0,
            a[1] * b2 - a[3] * b0};
  }

  // "[0x........, 0x........, 0x........, 0x........]"
  std::string to_string() const;

 private:
  static constexpr uint64_t kPShifted = uint64_t{Fp::kP} << 32;
  // The Montgomery reduction of a sum of at most four products of reduced words.
  static constexpr uint32_t reduce_sum(uint64_t t) { return Fp::reduce(t >= kPShifted ? t - kPShifted : t); }

  std::array<Fp, 4> c_{};
};

static_assert(sizeof(FpExt) == 16);

inline constexpr FpExt operator*(Fp a, const FpExt& b) { return b * a; }

// The shared out-of-line extension product that the generated kernels call.
FpExt fp_ext_mul(const FpExt& a, const FpExt& b);

}  // namespace ornix
