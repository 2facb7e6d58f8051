// A small circuit of our own that drives every part of the prover and the verifier: a
// Fibonacci sequence (backs 0, 1, 2), a row counter, a column stepping every second row
// (backs 0, 2), an accumulator over the drawn mix (accum group), three code selectors, three
// outputs, two mix values, conditional constraint groups, and any number of payload data
// columns (the benchmark's width).
#pragma once

#include <tbb/parallel_for.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zkp/verify/protocol_info.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/constraint_system.h"
#include "zkp/prove/stark_prover.h"
#include "zkp/prove/write_iop.h"
#include "zkp/verify/stark_verifier.h"

namespace ornix::testing {

struct FibCircuit {
  // The last enumerator of each enum is that group's width. The others are column indices.
  enum Accum : size_t { kAcc, kAccSquare, kAccumWidth };
  enum Code : size_t { kFirst, kSecond, kLast, kCodeWidth };
  enum Data : size_t { kFib, kCount, kHalf, kFixedData };
  enum Output : size_t { kFib0, kFib1, kFibLast, kOutputs };
  static constexpr size_t kMix = 2;

  // Each payload column j increases by count*(j+1) on every row after the first.
  size_t payload = 0;  // extra data columns

  ProtocolInfo tag() const { return ProtocolInfo("FIBTEST:v1______"); }
  size_t output_count() const { return kOutputs; }
  size_t mix_size() const { return kMix; }
  // Widths are listed in group order: accum, code, data. The data width is 3 plus the payload.
  std::array<size_t, 3> group_widths() const { return {kAccumWidth, kCodeWidth, kFixedData + payload}; }

  template <typename C>
  typename C::Mix constraints(C& c) const {
    const auto one = c.konst(1);
    const auto first = c.tap(kRegisterGroupCode, kFirst, 0);
    const auto second = c.tap(kRegisterGroupCode, kSecond, 0);
    const auto last = c.tap(kRegisterGroupCode, kLast, 0);
    const auto fib = c.tap(kRegisterGroupData, kFib, 0);
    const auto count = c.tap(kRegisterGroupData, kCount, 0);
    const auto half = c.tap(kRegisterGroupData, kHalf, 0);
    const auto acc = c.tap(kRegisterGroupAccum, kAcc, 0);
    const auto m0 = c.mix(0);

    // top is the outer chain. Each mix_if adds an inner block's constraints only on rows where its
    // selector is nonzero.
    auto top = c.mix_start();
    auto init0 = c.mix_start();
    init0 = c.constrain(init0, fib - c.output(kFib0));
    init0 = c.constrain(init0, count);
    init0 = c.constrain(init0, half);
    // On the first row the accumulator starts at m0 + fib, the same start value that accum() uses.
    init0 = c.constrain(init0, acc - (m0 + fib));
    top = c.mix_if(top, first, init0);

    auto init1 = c.mix_start();
    init1 = c.constrain(init1, fib - c.output(kFib1));
    init1 = c.constrain(init1, half);
    top = c.mix_if(top, second, init1);

    auto step = c.mix_start();
    // On rows after the first two, fib = fib back 1 + fib back 2. The selector one - first -
    // second is zero on rows 0 and 1.
    step = c.constrain(step, fib - c.tap(kRegisterGroupData, kFib, 1) - c.tap(kRegisterGroupData, kFib, 2));
    // half rises by one every two rows. For example, half[5] = 2 = half[3] + 1.
    step = c.constrain(step, half - c.tap(kRegisterGroupData, kHalf, 2) - one);
    top = c.mix_if(top, one - first - second, step);

    const auto not_first = one - first;
    top = c.constrain(top, not_first * (count - c.tap(kRegisterGroupData, kCount, 1) - one));
    // acc[r] = acc[r-1]*(m0 + fib[r]) + m1*count[r]. not_first turns this off on row 0, where back
    // 1 would wrap around.
    top = c.constrain(top, not_first * (acc - c.tap(kRegisterGroupAccum, kAcc, 1) * (m0 + fib) - c.mix(1) * count));
    top = c.constrain(top, c.tap(kRegisterGroupAccum, kAccSquare, 0) - acc * acc);
    top = c.constrain(top, last * (fib - c.output(kFibLast)));
    for (size_t j = 0; j < payload; ++j) {
      const size_t col = kFixedData + j;
      const auto step_j = c.tap(kRegisterGroupData, col, 0) - c.tap(kRegisterGroupData, col, 1);
      // For j = 0 the column steps by count. In the witness, col[r] = col[r-1] + r*(j+1).
      top = c.constrain(top, not_first * (step_j - count * c.konst(static_cast<uint32_t>(j + 1))));
    }
    return top;
  }
};

using FibSystem = ConstraintSystem<FibCircuit>;

// Fills column-major trace buffers of the test circuit.
class FibWitness {
 public:
  // Rows are 2^po2. Buffers are column-major: entry (col, row) is at col*n + row.
  FibWitness(CpuHal& hal, const FibCircuit& circuit, size_t po2, Fp a, Fp b)
      : circuit_(circuit), rows_(size_t(1) << po2) {
    const auto widths = circuit.group_widths();
    code_ = hal.new_elem_buffer("code", widths[1] * rows_);
    data_ = hal.new_elem_buffer("data", widths[2] * rows_);
    {
      auto code = code_->write_slice();
      // Each selector is one on a single row: first on row 0, second on row 1, last on row n-1.
      code[FibCircuit::kFirst * rows_ + 0] = Fp::one();
      code[FibCircuit::kSecond * rows_ + 1] = Fp::one();
      code[FibCircuit::kLast * rows_ + rows_ - 1] = Fp::one();
    }
    auto data = data_->write_slice();
    Fp* d = data.data();
    const size_t n = rows_;
    d[FibCircuit::kFib * n + 0] = a;
    d[FibCircuit::kFib * n + 1] = b;
    for (size_t r = 2; r < n; ++r) d[FibCircuit::kFib * n + r] = d[FibCircuit::kFib * n + r - 1] + d[FibCircuit::kFib * n + r - 2];
    for (size_t r = 0; r < n; ++r) {
      d[FibCircuit::kCount * n + r] = Fp(static_cast<uint32_t>(r));
      // half is r/2 with integer division. For example, r = 5 gives 2, which satisfies the back-2
      // step.
      d[FibCircuit::kHalf * n + r] = Fp(static_cast<uint32_t>(r / 2));
    }
    // Each payload column fills its own range of the buffer, so the columns can be written in
    // parallel.
    tbb::parallel_for(size_t(0), circuit.payload, [&](size_t j) {
      Fp* col = d + (FibCircuit::kFixedData + j) * n;
      const Fp step = Fp(static_cast<uint32_t>(j + 1));
      col[0] = Fp(static_cast<uint32_t>(j * 7919 + 3));
      for (size_t r = 1; r < n; ++r) col[r] = col[r - 1] + Fp(static_cast<uint32_t>(r)) * step;
    });
    // These outputs are fib[0], fib[1] and fib[n-1]. The kFib0, kFib1 and kFibLast constraints
    // check them.
    outputs_ = {d[FibCircuit::kFib * n], d[FibCircuit::kFib * n + 1], d[FibCircuit::kFib * n + n - 1]};
  }

  const CpuBuffer<Fp>& code() const { return *code_; }
  const CpuBuffer<Fp>& data() const { return *data_; }
  std::span<const Fp> outputs() const { return outputs_; }

  // The accumulator columns over the drawn mix values.
  CpuBuffer<Fp> accum(CpuHal& hal, std::span<const Fp> mix) const {
    const size_t n = rows_;
    CpuBuffer<Fp> out = hal.new_elem_buffer("accum", FibCircuit::kAccumWidth * n);
    auto w = out.write_slice();
    auto data = data_->read_slice();
    const Fp* fib = data.data() + FibCircuit::kFib * n;
    // Row 0 holds m0 + fib[0]. Row 1 holds (m0 + fib[0])*(m0 + fib[1]) + m1*1. This matches the
    // accumulator constraints.
    Fp acc = mix[0] + fib[0];
    for (size_t r = 0; r < n; ++r) {
      if (r > 0) acc = acc * (mix[0] + fib[r]) + mix[1] * Fp(static_cast<uint32_t>(r));
      w[FibCircuit::kAcc * n + r] = acc;
      w[FibCircuit::kAccSquare * n + r] = acc * acc;
    }
    return out;
  }

  // Breaks one constraint: the Fibonacci cell of `row` is off by one.
  void corrupt(size_t row) {
    auto data = data_->write_slice();
    // Only the kFib cell of that row changes, so a fib constraint no longer holds.
    data[FibCircuit::kFib * rows_ + row] += Fp::one();
  }

 private:
  FibCircuit circuit_;
  size_t rows_;
  // The buffers are optional because they are made inside the constructor body, not in its
  // initializer list.
  std::optional<CpuBuffer<Fp>> code_;
  std::optional<CpuBuffer<Fp>> data_;
  std::vector<Fp> outputs_;
};

// The driver: the transcript order every circuit follows.
inline std::vector<uint32_t> prove_fib(CpuHal& hal, const FibSystem& system, const FibWitness& witness, size_t po2) {
  StarkProver prover(hal, system, system.taps());
  // The info digests and the header must be mixed before any group is committed. verify_fib
  // replays the same order.
  absorb_protocol_infos(prover.iop(), prover.hash(), system.circuit().tag());
  write_seal_header(prover.iop(), prover.hash(), witness.outputs(), static_cast<uint32_t>(po2));
  prover.set_po2(po2);
  prover.commit_group(kRegisterGroupCode, witness.code());
  prover.commit_group(kRegisterGroupData, witness.data());
  std::vector<Fp> mix(FibCircuit::kMix);
  // The mix is drawn after the code and data commits, so it depends on both. The accum group is
  // built from the mix, so it can only be committed after the draw.
  for (Fp& m : mix) m = prover.iop().random_elem();
  CpuBuffer<Fp> accum = witness.accum(hal, mix);
  prover.commit_group(kRegisterGroupAccum, accum);
  CpuBuffer<Fp> mix_buf = hal.elem_buffer_from_slice("mix", mix);
  // The globals passed to finalize are the circuit's outputs.
  CpuBuffer<Fp> global_buf = hal.elem_buffer_from_slice("global", witness.outputs());
  return prover.finalize(mix_buf, global_buf);
}

// The verifier entry of the test circuit: the steps in their documented order.
inline VerifyStatus verify_fib(const CircuitDef& def, const HashSuite& suite, std::span<const uint32_t> seal) {
  StarkVerifier v(def, suite, seal);
  v.absorb_infos();
  auto outputs = v.read_outputs(def.output_count);
  if (!outputs.ok()) return outputs.error();
  for (size_t g : {kRegisterGroupCode, kRegisterGroupData}) {
    auto root = v.open_group(g);
    if (!root.ok()) return root.error();
  }
  // The mix is obtained at the same point where the prover draws it: after the code and data
  // groups, before the accum group.
  std::vector<Fp> mix = v.read_iop_words(def.mix_size);
  auto root = v.open_group(kRegisterGroupAccum);
  if (!root.ok()) return root.error();
  auto ok = v.verify(*outputs, mix);
  if (!ok.ok()) return ok.error();
  // A seal with words left over after verification is rejected as badly formatted, even if every
  // check passed.
  if (v.iop().remaining() != 0) return VerificationError::invalid_receipt_format();
  return {};
}

}  // namespace ornix::testing
