/*
 * Builds committed polynomial groups. from_trace copies a trace, interpolates each column to
 * coefficients, shifts them to the coset and hands them to make. make extends them to kInvRate
 * times the size, puts the coefficients into natural order and builds the Merkle tree over the
 * evaluations.
 */
#include "zkp/prove/poly_group.h"

#include <string>

#include "common/fatal.h"
#include "zkp/prove/prove_profile.h"
#include "zkp/verify/fri_params.h"

namespace ornix {
namespace {

CpuBuffer<Fp> extend(Hal& hal, const CpuBuffer<Fp>& coeffs, size_t count, size_t size) {
  if (coeffs.size() != count * size)
    fatal("assertion failed: `(left == right)`: coefficients " + std::to_string(coeffs.size()) +
          " != count " + std::to_string(count) + " * size " + std::to_string(size));
  // Buffer for count columns of kInvRate * size evaluations each.
  CpuBuffer<Fp> evaluated = hal.new_elem_buffer_for_overwrite("evaluated", count * kInvRate * size);
  ProfileRange range(kProfileNtt);
  // The evaluation reads coeffs in the bit-reversed order make receives them in, so it must come
  // before the reversal below.
  hal.expand_evaluate_rows(evaluated, coeffs, count);
  hal.bit_reverse_rows(coeffs, count);
  return evaluated;
}

}  // namespace

PolyGroup PolyGroup::make(Hal& hal, CpuBuffer<Fp> coeffs, size_t count, size_t size) {
  CpuBuffer<Fp> evaluated = extend(hal, coeffs, count, size);
  // One leaf per point of the extended domain, each holding that point's count column values.
  MerkleTreeProver merkle(hal, evaluated, kInvRate * size, count);
  return PolyGroup{std::move(coeffs), std::move(evaluated), std::move(merkle), count, size};
}

PolyGroup PolyGroup::from_trace(Hal& hal, const CpuBuffer<Fp>& trace, size_t count, size_t size) {
  if (trace.size() != count * size)
    fatal("assertion failed: `(left == right)`: trace " + std::to_string(trace.size()) + " != count " +
          std::to_string(count) + " * size " + std::to_string(size));
  CpuBuffer<Fp> coeffs = hal.new_elem_buffer_for_overwrite("coeffs", trace.size());
  hal.copy_elems(coeffs, trace);
  {
    ProfileRange ntt(kProfileNtt);
    hal.interpolate_rows(coeffs, count);
  }
  hal.coset_shift_rows(coeffs, count);
  return make(hal, std::move(coeffs), count, size);
}

}  // namespace ornix
