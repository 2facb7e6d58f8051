// CpuHal::evaluate_rows_at: polynomials of a buffer evaluated at chosen points.
#include <algorithm>
#include <array>

#include "zkp/hal/cpu_hal.h"
#include "zkp/hal/hal_checks.h"
#include "zkp/hal/parallel.h"

namespace ornix {

using hal_detail::ceil_log2;
using hal_detail::check_distinct;
using hal_detail::check_eq;
using hal_detail::checked_div;
using hal_detail::parallel_units;

namespace {

// Σ c_k x^k for m (a power of two) base-field coefficients. The coefficients are taken in
// chunks of up to 256: within a chunk each coefficient meets a tabulated power of x (four
// base-field products), and the chunks are combined by Horner's rule in x^chunk.
FpExt evaluate_at(const Fp* c, size_t m, const FpExt& x) {
  constexpr size_t kChunk = 256;
  size_t chunk = std::min(m, kChunk);
  std::array<FpExt, kChunk> pw;
  pw[0] = FpExt::one();
  for (size_t k = 1; k < chunk; ++k) pw[k] = pw[k - 1] * x;
  FpExt step = pw[chunk - 1] * x;
  FpExt acc;
  for (size_t hi = m / chunk; hi-- > 0;) {
    const Fp* cc = c + hi * chunk;
    Fp s0, s1, s2, s3;
    for (size_t k = 0; k < chunk; ++k) {
      s0 += cc[k] * pw[k][0];
      s1 += cc[k] * pw[k][1];
      s2 += cc[k] * pw[k][2];
      s3 += cc[k] * pw[k][3];
    }
    acc = acc * step + FpExt(s0, s1, s2, s3);
  }
  return acc;
}

}  // namespace

void CpuHal::evaluate_rows_at(const CpuBuffer<Fp>& coeffs, size_t count,
                              const CpuBuffer<uint32_t>& which, const CpuBuffer<FpExt>& xs,
                              const CpuBuffer<FpExt>& out) {
  size_t per = checked_div(coeffs.size(), count, "evaluate_rows_at: count is 0");
  unsigned p = ceil_log2(per);
  check_eq(count << p, coeffs.size(), "evaluate_rows_at: count << p == coeffs.size()");
  check_eq(xs.size(), which.size(), "evaluate_rows_at: xs.size() == which.size()");
  check_eq(out.size(), which.size(), "evaluate_rows_at: out.size() == which.size()");
  check_distinct(out, xs, "evaluate_rows_at");
  size_t m = size_t{1} << p;

  auto c = coeffs.read_slice();
  auto w = which.read_slice();
  auto x = xs.read_slice();
  auto o = out.write_slice();
  for (size_t i = 0; i < w.size(); ++i)
    if ((static_cast<size_t>(w[i]) + 1) * m > c.size())
      fatal("evaluate_rows_at: index out of range: block " + std::to_string(w[i]) + " of " +
            std::to_string(c.size() / m));
  parallel_units(w.size(), [&](size_t i) { o[i] = evaluate_at(c.data() + size_t{w[i]} * m, m, x[i]); });
}

}  // namespace ornix
