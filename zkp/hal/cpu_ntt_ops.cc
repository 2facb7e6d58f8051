// CpuHal: the transform operations over buffers of count blocks, one block per worker.
#include <algorithm>
#include <string>
#include <vector>

#include "zkp/core/ntt/bit_reverse.h"
#include "zkp/core/ntt/ntt.h"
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

void CpuHal::expand_evaluate_rows(const CpuBuffer<Fp>& output, const CpuBuffer<Fp>& input,
                                  size_t count) {
  size_t out_size = checked_div(output.size(), count, "expand_evaluate_rows: count is 0");
  size_t in_size = checked_div(input.size(), count, "expand_evaluate_rows: count is 0");
  size_t ratio = checked_div(out_size, in_size, "expand_evaluate_rows: input blocks are empty");
  unsigned e = ceil_log2(ratio);
  check_eq(out_size, in_size << e, "expand_evaluate_rows: out_size == in_size << expand_bits");
  check_eq(out_size * count, output.size(), "expand_evaluate_rows: out_size * count == output.size()");
  check_eq(in_size * count, input.size(), "expand_evaluate_rows: in_size * count == input.size()");
  ntt_log2_checked(out_size);
  check_distinct(output, input, "expand_evaluate_rows");

  auto out = output.write_slice();
  auto in = input.read_slice();
  // Expansion and evaluation are fused per block: each piece of a block is filled from the
  // input and transformed while it is in cache. The evaluation skips the e levels that the
  // repetition makes trivial (e = 2, the blow-up factor of 4, in every use of the prover).
  parallel_units(count, [&](size_t c) {
    ntt_expand_evaluate_block(out.span().subspan(c * out_size, out_size),
                              in.span().subspan(c * in_size, in_size), e);
  });
}

namespace {

// Shared checks of the in-place per-block transforms; returns the block length.
size_t block_length(const CpuBuffer<Fp>& io, size_t count, const std::string& op) {
  size_t n = checked_div(io.size(), count, (op + ": count is 0").c_str());
  check_eq(n * count, io.size(), (op + ": n * count == io.size()").c_str());
  if (n == 0) fatal(op + ": blocks of length 0");
  ntt_log2_checked(n);
  return n;
}

}  // namespace

void CpuHal::interpolate_rows(const CpuBuffer<Fp>& io, size_t count) {
  size_t n = block_length(io, count, "interpolate_rows");
  auto w = io.write_slice();
  parallel_units(count, [&](size_t c) { ntt_interpolate(w.span().subspan(c * n, n), n); });
}

void CpuHal::bit_reverse_rows(const CpuBuffer<Fp>& io, size_t count) {
  size_t n = block_length(io, count, "bit_reverse_rows");
  auto w = io.write_slice();
  parallel_units(count, [&](size_t c) { ntt_bit_reverse(w.span().subspan(c * n, n), n); });
}

void CpuHal::coset_shift_rows(const CpuBuffer<Fp>& io, size_t count) {
  size_t per_block = checked_div(io.size(), count, "coset_shift_rows: count is 0");
  unsigned b = ceil_log2(per_block);
  check_eq(io.size(), count << b, "coset_shift_rows: io.size() == count << bits");
  auto w = io.write_slice();

  // Coefficient position q of a block is multiplied by 3^rev_b(q). With q = hi * 2^l + lo,
  // rev_b(q) = rev_l(lo) * 2^(b-l) + rev_(b-l)(hi), so the factor is low[lo] * high[hi].
  unsigned l = std::min(b, 10u);
  unsigned h = b - l;
  std::vector<Fp> low(size_t{1} << l), high(size_t{1} << h);
  Fp g = Fp(3).pow(uint64_t{1} << h);
  Fp cur = Fp::one();
  for (uint32_t t = 0; t < low.size(); ++t, cur *= g) low[bit_reverse(t, l)] = cur;
  cur = Fp::one();
  for (uint32_t t = 0; t < high.size(); ++t, cur *= Fp(3)) high[bit_reverse(t, h)] = cur;

  size_t runs_per_block = high.size();
  size_t run = low.size();
  parallel_units(count * runs_per_block, [&](size_t u) {
    size_t hi = u % runs_per_block;
    fp_mul_by_factors(w.span().subspan(u * run, run), low, high[hi]);
  });
}

}  // namespace ornix
