// CpuHal: the final combination (mixing of committed polynomials), the column sums and the
// FRI fold.
#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "zkp/core/ntt/bit_reverse.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/hal/hal_checks.h"
#include "zkp/hal/parallel.h"

namespace ornix {

using hal_detail::check_eq;
using hal_detail::checked_div;
using hal_detail::kElementGrain;
using hal_detail::parallel_ranges;

namespace {

[[noreturn]] void missing(const char* what, size_t index, size_t length) {
  fatal(std::string("mix_poly_coeffs: index out of range: ") + what + " " + std::to_string(index) +
        " of " + std::to_string(length));
}

}  // namespace

void CpuHal::mix_poly_coeffs(const CpuBuffer<FpExt>& out, const FpExt& mix_start, const FpExt& mix,
                             const CpuBuffer<Fp>& input, const CpuBuffer<uint32_t>& combos,
                             size_t count, size_t input_size) {
  std::vector<FpExt> pw(count);
  if (count > 0) pw[0] = mix_start;
  for (size_t j = 1; j < count; ++j) pw[j] = pw[j - 1] * mix;
  if (input_size == 0) fatal("mix_poly_coeffs: attempt to divide by zero: input_size is 0");

  auto cmb = combos.read_slice();
  auto in = input.read_slice();
  auto o = out.write_slice();
  size_t blocks = o.size() / input_size;
  // Every block scans the whole map, so a missing map entry or a missing polynomial of a
  // used block would stop any worker: check once, here.
  if (blocks > 0 && cmb.size() < count) missing("combination map entry", cmb.size(), cmb.size());
  for (size_t j = 0; j < count && blocks > 0; ++j)
    if (cmb[j] < blocks && (j + 1) * input_size > in.size())
      missing("input element", (j + 1) * input_size - 1, in.size());

  // Units are (block, run of coefficients); each writes only its own elements, and every
  // element receives its polynomials in ascending order.
  constexpr size_t kRun = 4096;
  tbb::parallel_for(tbb::blocked_range2d<size_t>(0, blocks, 1, 0, input_size, kRun),
                    [&](const tbb::blocked_range2d<size_t>& r) {
    for (size_t c = r.rows().begin(); c < r.rows().end(); ++c) {
      FpExt* dst = o.data() + c * input_size;
      for (size_t j = 0; j < count; ++j) {
        if (cmb[j] != c) continue;
        const Fp* src = in.data() + j * input_size;
        const FpExt p = pw[j];
        for (size_t k = r.cols().begin(); k < r.cols().end(); ++k) dst[k] += p * src[k];
      }
    }
  });
}

void CpuHal::sum_ext_columns(const CpuBuffer<Fp>& output, const CpuBuffer<FpExt>& input) {
  size_t count = output.size() / 4;
  size_t to_add = checked_div(input.size(), count, "sum_ext_columns: output has fewer than 4 words");
  check_eq(output.size(), 4 * count, "sum_ext_columns: output.size() == 4 * count");
  check_eq(input.size(), count * to_add, "sum_ext_columns: input.size() == count * to_add");
  auto o = output.write_slice();
  auto in = input.read_slice();
  // Runs of columns: the run's sums stay in a local array while the blocks are read in order.
  constexpr size_t kRun = 512;
  parallel_ranges(count, kRun, [&](size_t b, size_t e) {
    std::array<FpExt, kRun> acc;
    for (size_t j0 = b; j0 < e; j0 += kRun) {
      size_t j1 = std::min(e, j0 + kRun);
      std::fill(acc.begin(), acc.begin() + (j1 - j0), FpExt());
      for (size_t r = 0; r < to_add; ++r) {
        const FpExt* row = in.data() + r * count;
        for (size_t j = j0; j < j1; ++j) acc[j - j0] += row[j];
      }
      for (size_t k = 0; k < 4; ++k)
        for (size_t j = j0; j < j1; ++j) o[k * count + j] = acc[j - j0][k];
    }
  });
}

void CpuHal::fri_fold(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input, const FpExt& mix) {
  size_t count = output.size() / 4;
  check_eq(output.size(), 4 * count, "fri_fold: output.size() == 4 * count");
  check_eq(input.size(), 16 * output.size(), "fri_fold: input.size() == 16 * output.size()");
  auto o = output.write_slice();
  auto in = input.read_slice();
  std::array<FpExt, 16> pw;  // mix^i
  pw[0] = FpExt::one();
  for (size_t i = 1; i < 16; ++i) pw[i] = pw[i - 1] * mix;
  parallel_ranges(count, kElementGrain / 16, [&](size_t b, size_t e) {
    for (size_t idx = b; idx < e; ++idx) {
      FpExt tot;
      for (uint32_t i = 0; i < 16; ++i) {
        size_t j = size_t{bit_reverse(i, 4)} * count + idx;
        FpExt f(in[j], in[j + 16 * count], in[j + 32 * count], in[j + 48 * count]);
        tot += pw[i] * f;
      }
      for (size_t k = 0; k < 4; ++k) o[k * count + idx] = tot[k];
    }
  });
}

}  // namespace ornix
