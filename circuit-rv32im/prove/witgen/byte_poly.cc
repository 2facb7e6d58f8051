/*
 * Implements byte polynomials over an inline buffer of 64 coefficients and a heap vector beyond
 * that. data() chooses the buffer from size_, so resize must move the coefficients whenever the
 * length crosses 64. Sums and scalings keep their inputs' length, while products and shifts grow
 * it and are refused once the result would exceed BYTE_POLY_MAX_COEFFS. byte_poly_carries checks a
 * finished total at x = 256 and returns its carries.
 */
#include "circuit-rv32im/prove/witgen/byte_poly.h"

#include <algorithm>

namespace ornix::rv32im {

namespace {

// Arithmetic goes through uint32_t so that overflow wraps modulo 2^32 instead of being undefined
// signed overflow.
int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

Status check_length(size_t n) {
  if (n > BYTE_POLY_MAX_COEFFS) return Error("bigint polynomial too large");
  return {};
}

}  // namespace

// Coefficients past the kept length are zeroed, so coefficients dropped by a shrink do not come
// back on a later grow.
void BytePoly::resize(size_t n) {
  if (n <= kInline) {
    // Shrinking from heap to inline copies the first n heap coefficients down while size_ still
    // selects the heap.
    if (size_ > kInline) std::copy(heap_.begin(), heap_.begin() + n, inline_.begin());
    heap_.clear();
    std::fill(inline_.begin() + std::min(size_, n), inline_.end(), 0);
  } else {
    // Growing from inline to heap first moves the current coefficients into the vector, then pads
    // it with zeros up to n.
    if (size_ <= kInline) heap_.assign(inline_.begin(), inline_.begin() + size_);
    heap_.resize(n, 0);
  }
  size_ = n;
}

BytePoly BytePoly::constant(int32_t c) {
  BytePoly p;
  p.data()[0] = c;
  return p;
}

BytePoly BytePoly::from_bytes(std::span<const uint8_t, 16> bytes) {
  BytePoly p;
  p.resize(16);
  for (size_t k = 0; k < 16; ++k) p.data()[k] = bytes[k];
  return p;
}

BytePoly BytePoly::from_coeffs(std::span<const int32_t> coeffs) {
  BytePoly p;
  // Example: 5 coefficients give length 8, and 0 coefficients give the minimum length 4.
  p.resize(std::max<size_t>(4, (coeffs.size() + 3) / 4 * 4));
  std::copy(coeffs.begin(), coeffs.end(), p.data());
  return p;
}

BytePoly BytePoly::operator+(const BytePoly& other) const {
  // The result starts as a copy of the longer operand, and the shorter one is added into its low
  // coefficients.
  BytePoly r = size_ >= other.size_ ? *this : other;
  const BytePoly& s = size_ >= other.size_ ? other : *this;
  for (size_t k = 0; k < s.size_; ++k) r.data()[k] = wrap_add(r.data()[k], s.data()[k]);
  return r;
}

BytePoly BytePoly::scaled(int32_t c) const {
  BytePoly r = *this;
  for (size_t k = 0; k < size_; ++k) r.data()[k] = wrap_mul(r.data()[k], c);
  return r;
}

Result<BytePoly> BytePoly::times(const BytePoly& other) const {
  // The length is checked before anything is allocated. The sum of two multiples of 4 is again a
  // multiple of 4.
  ORNIX_TRY(check_length(size_ + other.size_));
  BytePoly r;
  r.resize(size_ + other.size_);
  int32_t* out = r.data();
  for (size_t i = 0; i < size_; ++i) {
    const int32_t a = data()[i];
    // A zero coefficient adds nothing, because out starts all zero.
    if (a == 0) continue;
    for (size_t j = 0; j < other.size_; ++j) out[i + j] = wrap_add(out[i + j], wrap_mul(a, other.data()[j]));
  }
  return r;
}

Result<BytePoly> BytePoly::shifted16() const {
  ORNIX_TRY(check_length(size_ + 16));
  BytePoly r;
  r.resize(size_ + 16);
  std::copy(data(), data() + size_, r.data() + 16);
  return r;
}

bool BytePoly::is_zero() const {
  return std::all_of(data(), data() + size_, [](int32_t c) { return c == 0; });
}

Result<std::vector<int32_t>> byte_poly_carries(const BytePoly& total) {
  std::vector<int32_t> carries(total.size());
  int32_t carry = 0;
  for (size_t k = 0; k < total.size(); ++k) {
    const int32_t s = wrap_add(carry, total[k]);
    // Example: totals 0x100, 0xFF give s = 0x100 and carry 1, then s = 1 + 0xFF = 0x100 and carry
    // 1 again. A total of -256 gives carry -1.
    if ((s & 0xFF) != 0) return Error("bad carry");
    carry = s >> 8;  // arithmetic: the sign is kept
    carries[k] = carry;
  }
  return carries;
}

}  // namespace ornix::rv32im
