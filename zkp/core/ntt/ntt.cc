/*
 * Transforms over power-of-two chunks of Fp values. Each entry point checks the chunk size with
 * ntt_log2_checked, fetches the kernel set and the twiddle view for that size, and runs the kernel
 * over each whole chunk of the span. A trailing partial chunk is left untouched. The file also
 * holds expansion by repetition, the bit-reversal permutation, a scaled multiply, a dot product,
 * and a recursive butterfly over extension elements.
 */
#include "zkp/core/ntt/ntt.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "zkp/core/ntt/bit_reverse.h"
#include "zkp/core/ntt/ntt_block.h"
#include "zkp/core/ntt/ntt_kernels.h"

namespace ornix {

using ntt_detail::words;

uint32_t ntt_log2_checked(size_t size, uint32_t max_log) {
  if (size == 0) fatal("ntt: chunk size is 0");
  // bit_width(size - 1) rounds up to an exponent. Size 8 gives 3, and 1 << 3 equals 8. Size 12
  // gives 4, and 16 differs from 12, so it stops. Size 1 gives 0.
  uint32_t n = static_cast<uint32_t>(std::bit_width(size - 1));
  // n >= 64 keeps the shift in range for sizes above 2^63.
  if (n >= 64 || (size_t{1} << n) != size)
    fatal("ntt: chunk size " + std::to_string(size) + " is not a power of two (2^" +
          std::to_string(n) + " = " + (n < 64 ? std::to_string(size_t{1} << n) : "2^64") + ")");
  if (n > max_log)
    fatal("ntt: chunk size 2^" + std::to_string(n) + " is above the largest transform size 2^" +
          std::to_string(max_log));
  return n;
}

void ntt_evaluate(std::span<Fp> io, size_t size, uint32_t expand_bits) {
  // The first check allows any power of two up to 2^63, so a block whose expansion already covers
  // it returns before the size limit applies.
  uint32_t n = ntt_log2_checked(size, 63);
  // A block of 2^n equal values is its own transform; no root table is needed.
  if (expand_bits == n) return;
  // Only a transform that actually runs needs the size within the default maximum.
  ntt_log2_checked(size);
  // expand_bits above n is passed to the kernel as 0.
  uint32_t e = expand_bits > n ? 0 : expand_bits;
  const auto& kernels = ntt_detail::ntt_kernels();
  ntt_detail::TwiddleView tw = ntt_detail::forward_twiddles_for(n);
  for (size_t c = 0; c + size <= io.size(); c += size)
    kernels.forward(words(io.data() + c), nullptr, n, e, tw);
}

void ntt_interpolate(std::span<Fp> io, size_t size) {
  uint32_t n = ntt_log2_checked(size);
  // This is the inverse of the chunk size by Fermat's little theorem, size^(kP - 2), handed to the
  // inverse kernel as its scale.
  Fp scale = Fp(static_cast<uint32_t>(size % Fp::kP)).pow(Fp::kP - 2);
  const auto& kernels = ntt_detail::ntt_kernels();
  ntt_detail::TwiddleView tw = ntt_detail::inverse_twiddles_for(n);
  for (size_t c = 0; c + size <= io.size(); c += size)
    kernels.inverse(words(io.data() + c), n, scale.raw(), tw);
}

void ntt_bit_reverse(std::span<Fp> io, size_t size) {
  uint32_t n = ntt_log2_checked(size);
  for (size_t c = 0; c + size <= io.size(); c += size) {
    Fp* x = io.data() + c;
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t r = bit_reverse(i, n);
      // Swapping only when i < r exchanges each pair once. With n = 3, i = 1 swaps with 4 and i =
      // 4 is skipped.
      if (i < r) std::swap(x[i], x[r]);
    }
  }
}

void ntt_expand(std::span<Fp> out, std::span<const Fp> in, size_t out_size, size_t in_size,
                uint32_t expand_bits) {
  if (out_size == 0 || in_size == 0) fatal("ntt_expand: chunk size is 0");
  // Each input value fills 2^expand_bits output slots, so in_size << expand_bits must fit in
  // out_size.
  if (expand_bits >= 64 || in_size > (out_size >> expand_bits))
    fatal("ntt_expand: index out of range: " + std::to_string(in_size) + " elements expanded by 2^" +
          std::to_string(expand_bits) + " exceed the output chunk of " + std::to_string(out_size));
  // Only chunk pairs that are whole in both spans are processed.
  size_t pairs = std::min(out.size() / out_size, in.size() / in_size);
  size_t len = in_size << expand_bits;
  for (size_t p = 0; p < pairs; ++p) {
    Fp* o = out.data() + p * out_size;
    const Fp* s = in.data() + p * in_size;
    // With in_size 3 and expand_bits 1 this writes s0 s0 s1 s1 s2 s2. Output slots past len keep
    // their old values.
    for (size_t j = 0; j < len; ++j) o[j] = s[j >> expand_bits];
  }
}

void ntt_expand_evaluate_block(std::span<Fp> out, std::span<const Fp> in, uint32_t expand_bits) {
  uint32_t n = ntt_log2_checked(out.size());
  // After expansion the input must fill the block exactly.
  if (expand_bits > n || (in.size() << expand_bits) != out.size())
    fatal("ntt_expand_evaluate_block: " + std::to_string(in.size()) + " coefficients expanded by 2^" +
          std::to_string(expand_bits) + " do not fill a block of " + std::to_string(out.size()));
  // Here the source is the separate input span, whereas ntt_evaluate passes nullptr.
  ntt_detail::ntt_kernels().forward(words(out.data()), words(in.data()), n, expand_bits,
                                    ntt_detail::forward_twiddles_for(n));
}

void fp_mul_by_factors(std::span<Fp> io, std::span<const Fp> factors, Fp s) {
  if (factors.size() != io.size()) fatal("fp_mul_by_factors: sizes differ");
  ntt_detail::ntt_kernels().mul_factors(words(io.data()), words(factors.data()), s.raw(), io.size());
}

Fp fp_dot(std::span<const Fp> a, std::span<const Fp> b) {
  if (a.size() != b.size()) fatal("fp_dot: sizes differ");
  return Fp::from_raw(ntt_detail::ntt_kernels().dot(words(a.data()), words(b.data()), a.size()));
}

namespace {

// Writes the sum to the low half and the difference times w^i to the high half, then recurses on
// each half with n - 1. n = 0 is a single element left as is. With n = 1 the result is x0 + x1 and
// x0 - x1.
void ext_inverse(FpExt* x, uint32_t n) {
  if (n == 0) return;
  size_t h = size_t{1} << (n - 1);
  Fp w = ROOTS_OF_UNITY[n];
  Fp t = Fp::one();
  for (size_t i = 0; i < h; ++i) {
    FpExt a = x[i];
    FpExt b = x[h + i];
    x[i] = a + b;
    x[h + i] = (a - b) * t;
    t *= w;
  }
  ext_inverse(x, n - 1);
  ext_inverse(x + h, n - 1);
}

}  // namespace

void ntt_interpolate_kernel(std::span<FpExt> io) {
  ext_inverse(io.data(), ntt_log2_checked(io.size()));
}

// A fixed 16-element call with n = 4.
void ext_ntt_butterfly_16(std::span<FpExt, 16> io) { ext_inverse(io.data(), 4); }

}  // namespace ornix
