// The generic STARK prover. A circuit's driver creates it over the circuit's tap table and
// check hook, seeds the transcript and writes the seal header (write_iop.h helpers), calls
// set_po2, commits the three register groups in its own order with its own draws between
// them, and calls finalize, which returns the seal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/circuit_hal.h"
#include "zkp/prove/poly_group.h"
#include "zkp/prove/write_iop.h"
#include "zkp/verify/taps.h"

namespace ornix {

class StarkProver {
 public:
  // The hal, the circuit hook and the taps must outlive the prover.
  StarkProver(CpuHal& hal, const CircuitHal& circuit, const TapTable& taps);

  WriteIop& iop() { return iop_; }
  const HashFn& hash() const { return *hal_.suite().hashfn; }

  // Once, after the header and before any commitment.
  void set_po2(size_t po2);
  size_t po2() const { return po2_; }
  size_t cycles() const { return cycles_; }

  // Commits register group g (0 accum, 1 code, 2 data) from its column-major trace of
  // cycles rows: interpolation, coset shift, low-degree extension, Merkle tree; writes the
  // top layer and mixes the root. The trace buffer is only read.
  void commit_group(size_t g, const CpuBuffer<Fp>& trace);

  // Check polynomial, out-of-domain values, DEEP combination, FRI and the queries. Consumes
  // the prover's state and returns the seal.
  std::vector<uint32_t> finalize(const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global);

 private:
  // What the check phase hands to the FRI phase.
  struct OodValues {
    FpExt z;
    std::vector<FpExt> tap_coeffs;  // per register its interpolant, then 16 check values at z^4
    std::optional<PolyGroup> check_group;
  };

  OodValues prove_check(const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global);
  // The DEEP combination of every committed column: the final polynomial (degree below
  // cycles) in four component planes, bit-reversed.
  CpuBuffer<Fp> deep_combination(const OodValues& ood, const FpExt& mix);
  void prove_fri(OodValues& ood);

  CpuHal& hal_;
  const CircuitHal& circuit_;
  const TapTable& taps_;
  WriteIop iop_;
  std::array<std::optional<PolyGroup>, 3> groups_;
  size_t cycles_ = 0;
  size_t po2_ = SIZE_MAX;
};

// The unique polynomial of degree below xs.size() through (xs[i], ys[i]), lowest degree
// first. The points must be distinct.
std::vector<FpExt> interpolate_points(std::span<const FpExt> xs, std::span<const FpExt> ys);

}  // namespace ornix
