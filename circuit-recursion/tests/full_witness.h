// A complete recursion witness of a builder program over a small trace, through the real
// entries (witness generation, then the accumulation over random mix values), and the
// constraint polynomial evaluated on its rows.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "circuit-recursion/circuit/recursion_circuit.h"
#include "circuit-recursion/kernels/kernel_entries.h"
#include "circuit-recursion/preflight/recursion_preflight.h"

namespace ornix::recursion {

// Evaluates the constraints at one trace row: taps `back` rows earlier, cyclically; the
// mixing multipliers are true powers of z.
class TraceContext {
 public:
  using Val = Fp;
  struct Mix {
    FpExt total, multiplier;
  };
  TraceContext(const std::array<const Fp*, 3>& groups, size_t steps, size_t row, const Fp* out, const Fp* mix,
               const FpExt& z)
      : groups_(groups), steps_(steps), row_(row), out_(out), mix_(mix), z_(z) {}
  // Groups are column-major, column `col` starting at `col * steps`, and `steps` must be a power
  // of two for the mask to wrap. Unsigned subtraction makes `row - back` wrap too: with steps 8,
  // row 0 and back 1, the index is (0 - 1) & 7 = 7, the last row.
  Fp tap(size_t g, size_t col, size_t back) const { return groups_[g][col * steps_ + ((row_ - back) & (steps_ - 1))]; }
  Fp konst(uint32_t v) const { return Fp(v); }
  Fp output(size_t i) const { return out_[i]; }
  Fp mix(size_t i) const { return mix_[i]; }
  Mix mix_start() const { return {FpExt(), FpExt::one()}; }
  // Adds `v` at the current multiplier, then advances the multiplier by z, so the k-th constraint
  // of a block is weighted by z^k.
  Mix constrain(const Mix& m, Fp v) const { return {m.total + m.multiplier * v, m.multiplier * z_}; }
  // The nested block's total is gated by `c` and shifted to the outer block's current power of z.
  // The outer multiplier then advances by the inner one, so the numbering goes on as if the nested
  // constraints stood inline.
  Mix mix_if(const Mix& o, Fp c, const Mix& in) const {
    return {o.total + in.total * c * o.multiplier, o.multiplier * in.multiplier};
  }

 private:
  std::array<const Fp*, 3> groups_;
  size_t steps_, row_;
  const Fp *out_, *mix_;
  FpExt z_;
};

struct FullWitness {
  size_t steps, rows;
  std::vector<Fp> code, data, accum, out, mix;
  std::vector<uint32_t> output;

  // `steps` is the trace height 2^po2, `rows` the program's own rows. `mode` is passed straight to
  // witness generation.
  FullWitness(const RecursionProgram& p, std::vector<uint32_t> input, size_t po2, uint32_t mode = 0)
      : steps(size_t(1) << po2), rows(p.rows()) {
    RecursionPreflight pf{WordQueue(std::move(input))};
    Status s = pf.run(p.code);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().to_string());
    output = pf.output();
    // Code rows past the program stay zero.
    code.assign(kCodeSize * steps, Fp());
    for (size_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < kCodeSize; ++c) code[c * steps + r] = p.row(r)[c];
    // Data, accumulation and globals start as `Fp::invalid()` so the kernels' unwritten cells stay
    // marked until `zeroize` turns them into zeros.
    data.assign(kDataColumns * steps, Fp::invalid());
    accum.assign(kAccumColumns * steps, Fp::invalid());
    out.assign(kGlobalCount, Fp::invalid());
    RecursionTrace trace{pf.wom().data(), pf.mutable_records().data(), pf.iop_values().data(),
                         static_cast<uint32_t>(pf.wom().size()), static_cast<uint32_t>(rows),
                         static_cast<uint32_t>(pf.iop_values().size())};
    s = recursion_cpu_witgen(mode, WitnessBuffers{code.data(), data.data(), out.data()}, trace, steps);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().to_string());
    // Zeroized before accumulation runs, so the accumulation kernel sees zeros, never invalid
    // markers, in unwritten data cells.
    zeroize(data);
    zeroize(out);
    // The fixed seed makes the mix values, and so every polynomial value, the same on each run;
    // each value is reduced below `Fp::kP`.
    std::mt19937 rng(11);
    for (size_t i = 0; i < kMixSize; ++i) mix.push_back(Fp(static_cast<uint32_t>(rng() % Fp::kP)));
    s = recursion_cpu_accum(AccumBuffers{code.data(), out.data(), data.data(), mix.data(), accum.data()}, rows, steps);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().to_string());
    zeroize(accum);
  }

  static void zeroize(std::vector<Fp>& v) {
    for (Fp& f : v)
      if (f == Fp::invalid()) f = Fp();
  }

  FpExt poly(size_t row, const FpExt& z = FpExt(Fp(3), Fp(5), Fp(7), Fp(9))) const {
    // The group order accum, code, data fixes the `g` index that `tap` receives from the circuit.
    TraceContext c({accum.data(), code.data(), data.data()}, steps, row, out.data(), mix.data(), z);
    return RecursionCircuit().constraints(c).total;
  }
  // Rows whose polynomial value is not zero.
  std::vector<size_t> failing_rows() const {
    std::vector<size_t> bad;
    // Every one of the `steps` rows is checked, the zero padding rows past the program included.
    for (size_t r = 0; r < steps; ++r)
      if (poly(r) != FpExt()) bad.push_back(r);
    return bad;
  }
};

}  // namespace ornix::recursion
