// CpuHal::evaluate_rows_at: polynomials of a buffer evaluated at chosen points.
#include <algorithm>
#include <array>

#include "zkp/core/ntt/ntt_block.h"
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
// chunks of up to 256: within a chunk the coefficients meet tabulated powers of x, kept as four
// planes of components so that each plane is one vectorised dot product, and the chunks are
// combined by Horner's rule in x^chunk.
FpExt evaluate_at(const Fp* c, size_t m, const FpExt& x) {
  constexpr size_t kChunk = 256;
  size_t chunk = std::min(m, kChunk);
  std::array<std::array<Fp, kChunk>, 4> planes;
  FpExt pw = FpExt::one();
  for (size_t k = 0; k < chunk; ++k, pw *= x)
    for (size_t j = 0; j < 4; ++j) planes[j][k] = pw[j];
  FpExt step = pw;  // x^chunk
  FpExt acc;
  for (size_t hi = m / chunk; hi-- > 0;) {
    std::span<const Fp> cc(c + hi * chunk, chunk);
    FpExt part(fp_dot(cc, std::span<const Fp>(planes[0].data(), chunk)),
               fp_dot(cc, std::span<const Fp>(planes[1].data(), chunk)),
               fp_dot(cc, std::span<const Fp>(planes[2].data(), chunk)),
               fp_dot(cc, std::span<const Fp>(planes[3].data(), chunk)));
    acc = acc * step + part;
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
