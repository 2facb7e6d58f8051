// Byte polynomials of the BigInt2 verify program: coefficients are signed 32-bit integers
// with wrapping arithmetic, coefficient k standing for x^k with x = 256, so a polynomial with
// coefficients in 0..255 is the little-endian byte string of a natural number. The length is
// always a multiple of 4 and at least 4; up to 64 coefficients live inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace ornix::rv32im {

// Longest polynomial the verifier builds (the guest chooses the program, and products cost
// the square of the length).
inline constexpr size_t BYTE_POLY_MAX_COEFFS = size_t{1} << 16;

class BytePoly {
 public:
  static constexpr size_t kInline = 64;

  // Four zero coefficients.
  BytePoly() { resize(4); }
  // The constant c (coefficients c, 0, 0, 0).
  static BytePoly constant(int32_t c);
  // The 16 bytes of a data block as coefficients 0..15.
  static BytePoly from_bytes(std::span<const uint8_t, 16> bytes);
  // Given coefficients, zero-padded to a multiple of 4 (at least 4).
  static BytePoly from_coeffs(std::span<const int32_t> coeffs);

  size_t size() const { return size_; }
  int32_t operator[](size_t k) const { return data()[k]; }
  std::span<const int32_t> coeffs() const { return {data(), size_}; }

  // Coefficient by coefficient over the longer length, wrapping.
  BytePoly operator+(const BytePoly& other) const;
  // Every coefficient times c, wrapping.
  BytePoly scaled(int32_t c) const;
  // The full product; its length is the sum of both lengths.
  Result<BytePoly> times(const BytePoly& other) const;
  // Times x^16: sixteen zero coefficients inserted below.
  Result<BytePoly> shifted16() const;
  bool is_zero() const;

 private:
  const int32_t* data() const { return size_ <= kInline ? inline_.data() : heap_.data(); }
  int32_t* data() { return size_ <= kInline ? inline_.data() : heap_.data(); }
  // Sets the length, new coefficients zero.
  void resize(size_t n);

  size_t size_ = 0;
  std::array<int32_t, kInline> inline_{};
  std::vector<int32_t> heap_;
};

// The carries of `total` for its check at x = 256: carry starts at 0; for each coefficient
// t_k, s = carry + t_k (wrapping) must have zero low 8 bits ("bad carry"), then carry becomes
// s >> 8 (sign kept) and is carry k. The carry after the last coefficient is not checked.
Result<std::vector<int32_t>> byte_poly_carries(const BytePoly& total);

}  // namespace ornix::rv32im
