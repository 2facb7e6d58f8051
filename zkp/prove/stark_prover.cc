/*
 * Drives the prover's state in a fixed order. set_po2 fixes the size first; commit_group checks
 * each trace against that size, builds a PolyGroup from it and commits its Merkle tree to the
 * transcript; finalize then runs the check phase, FRI and the queries, takes the proof and drops
 * the groups. require_eq stops the process with both values printed when they differ.
 * interpolate_points builds the coefficients through given points.
 */
#include "zkp/prove/stark_prover.h"

#include <string>

#include "common/fatal.h"
#include "zkp/prove/prove_profile.h"

namespace ornix {
namespace {

void require_eq(size_t a, size_t b, const char* what) {
  if (a != b)
    fatal(std::string("assertion failed: `(left == right)`: ") + what + "\n  left: `" + std::to_string(a) +
          "`,\n right: `" + std::to_string(b) + "`");
}

}  // namespace

StarkProver::StarkProver(CpuHal& hal, const CircuitHal& circuit, const TapTable& taps)
    : hal_(hal), circuit_(circuit), taps_(taps), iop_(*hal.suite().rng) {}

void StarkProver::set_po2(size_t po2) {
  // po2_ starts at SIZE_MAX and cycles_ at 0, so a second call stops the process.
  require_eq(po2_, SIZE_MAX, "po2 is set once");
  require_eq(cycles_, 0, "cycles is set once");
  // Shifting 1 by 64 or more bits would be undefined.
  if (po2 >= 64) fatal("po2 " + std::to_string(po2) + " is out of range");
  po2_ = po2;
  cycles_ = size_t(1) << po2;
}

void StarkProver::commit_group(size_t g, const CpuBuffer<Fp>& trace) {
  if (g >= groups_.size()) fatal("register group " + std::to_string(g) + " is out of range");
  ProfileRange range(kProfileCommit);
  const size_t w = taps_.group_width(g);
  if (w == 0) fatal("register group " + std::string(kRegisterGroupNames[g]) + " has no columns");
  require_eq(trace.size() % w, 0, "trace size is a multiple of the group width");
  // Without set_po2, cycles_ is 0, so only an empty trace passes here, and the size check below
  // then rejects it because w is nonzero.
  require_eq(trace.size() / w, cycles_, "trace rows == cycles");
  if (groups_[g]) fatal("Attempted to commit group " + std::string(kRegisterGroupNames[g]) + " more than once");

  // This is ceil(log2(cycles_)), which equals po2_ since cycles_ is a power of two.
  size_t bits = 0;
  while ((size_t(1) << bits) < cycles_) ++bits;
  require_eq(trace.size(), w << bits, "coefficient size == width * 2^bits");
  groups_[g] = PolyGroup::from_trace(hal_, trace, w, cycles_);
  // Roots enter the transcript in the order the driver commits the groups.
  groups_[g]->merkle.commit(iop_);
}

std::vector<uint32_t> StarkProver::finalize(const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global) {
  ProfileRange range("finalize");
  OodValues ood = prove_check(mix, global);
  prove_fri(ood);
  std::vector<uint32_t> seal = iop_.take_proof();
  // The groups are dropped after the seal is taken, so finalize consumes the prover.
  for (auto& g : groups_) g.reset();
  return seal;
}

std::vector<FpExt> interpolate_points(std::span<const FpExt> xs, std::span<const FpExt> ys) {
  const size_t s = xs.size();
  require_eq(ys.size(), s, "interpolation points == values");
  // Newton's divided differences, then expansion of the Newton form into monomials.
  std::vector<FpExt> d(ys.begin(), ys.end());
  // After pass level, d[i] is the divided difference over xs[i-level..i]. Walking i downward keeps
  // d[i-1] at the previous level. Equal points would invert zero.
  for (size_t level = 1; level < s; ++level)
    for (size_t i = s - 1; i >= level; --i) d[i] = (d[i] - d[i - 1]) * (xs[i] - xs[i - level]).inv();
  std::vector<FpExt> coeffs(s);
  // Horner's rule over the Newton form, from the highest term down. For xs {0,1} and ys {1,3}, d
  // becomes {1,2} and coeffs becomes {2,0}, then {1,2}, which is 1 + 2X.
  for (size_t k = s; k-- > 0;) {
    // coeffs = coeffs * (X - xs[k]) + d[k]
    for (size_t j = s - 1; j > 0; --j) coeffs[j] = coeffs[j - 1] - coeffs[j] * xs[k];
    coeffs[0] = d[k] - coeffs[0] * xs[k];
  }
  return coeffs;
}

}  // namespace ornix
