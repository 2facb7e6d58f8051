// Everything the prover and the verifier need of a circuit, derived from its one constraint
// source: the tap table (from the cells the code reads), the verifier's step program
// (recorded), the verifier's CircuitDef, and the prover's check hook (the same code recorded
// as a check program and run over tiles of rows of the extended domain, in parallel).
//
// A Circuit provides: ProtocolInfo tag(); size_t output_count(); size_t mix_size();
// std::array<size_t, 3> group_widths() (accum, code, data); and the templated
// constraints(C&) of constraint_builder.h.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <array>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "zkp/core/ntt/roots_of_unity.h"
#include "zkp/prove/check_program.h"
#include "zkp/prove/check_tape.h"
#include "zkp/prove/circuit_hal.h"
#include "zkp/prove/constraint_analysis.h"
#include "zkp/prove/constraint_builder.h"
#include "zkp/prove/constraint_eval.h"
#include "zkp/prove/tap_table_builder.h"
#include "zkp/verify/circuit_def.h"
#include "zkp/verify/fri_params.h"

namespace ornix {

// Optional member of a Circuit: `static constexpr size_t kCheckTile` (rows per tile of
// eval_tile, the templated tile evaluation; 32 by default). eval_check runs the compiled check
// program (check_program.h) instead.
template <typename Circuit>
constexpr size_t circuit_check_tile() {
  if constexpr (requires { Circuit::kCheckTile; })
    return Circuit::kCheckTile;
  else
    return 32;
}

// The largest constraint degree the check domain carries: the check polynomial C / (x^n - 1)
// must have degree below 4n, so C may have degree up to 5 (n - 1).
inline constexpr size_t kMaxConstraintDegree = 5;

template <typename Circuit>
class ConstraintSystem final : public CircuitHal {
 public:
  explicit ConstraintSystem(Circuit circuit)
      : circuit_(std::move(circuit)), analysis_(analyse(circuit_)), taps_(circuit_.group_widths(), analysis_.taps()) {
    if (analysis_.outputs_used() > circuit_.output_count() || analysis_.mix_used() > circuit_.mix_size())
      fatal("constraints read globals beyond the circuit's outputs or mix");
    if (degree() > kMaxConstraintDegree)
      fatal("constraint degree " + std::to_string(degree()) + " is above " + std::to_string(kMaxConstraintDegree));
    RecordingContext rc(recorder_, taps_);
    program_ = recorder_.finish(circuit_.constraints(rc).idx);
    def_ = CircuitDef{circuit_.tag(), circuit_.output_count(), circuit_.mix_size(), &taps_.table(), &program_};
    CheckTape tape;
    TapeContext tc(tape);
    tape.set_result(circuit_.constraints(tc).id);
    check_ = CheckProgram(tape);
  }
  ConstraintSystem(const ConstraintSystem&) = delete;
  ConstraintSystem& operator=(const ConstraintSystem&) = delete;

  const Circuit& circuit() const { return circuit_; }
  const OwnedTapTable& owned_taps() const { return taps_; }
  const TapTable& taps() const { return taps_.table(); }
  const StepProgram& program() const { return program_; }
  const CircuitDef& def() const { return def_; }
  size_t degree() const { return analysis_.result_degree(); }
  size_t constraint_count() const { return analysis_.constraints(); }

  // The mixed constraint value of one row of the extended domain.
  FpExt eval_row(const Fp* const* groups, size_t domain, size_t row, const Fp* outputs, const Fp* mix,
                 const FpExt* powers) const {
    RowContext ctx(groups, domain, row, outputs, mix, powers);
    return circuit_.constraints(ctx).total;
  }

  // The mixed constraint values of the kTile rows from `row` on.
  static constexpr size_t kTile = circuit_check_tile<Circuit>();
  std::array<FpExt, kTile> eval_tile(const Fp* const* groups, size_t domain, size_t row, const Fp* outputs,
                                     const Fp* mix, const FpExt* powers) const {
    TileContext<kTile> ctx(groups, domain, row, outputs, mix, powers);
    return circuit_.constraints(ctx).total;
  }

  // poly_mix^0 .. poly_mix^(k-1) for every power the constraints use.
  std::vector<FpExt> mix_powers(const FpExt& poly_mix) const {
    std::vector<FpExt> pows(std::max<size_t>(analysis_.power_count(), 1));
    pows[0] = FpExt::one();
    for (size_t i = 1; i < pows.size(); ++i) pows[i] = pows[i - 1] * poly_mix;
    return pows;
  }

  void eval_check(const CpuBuffer<Fp>& check, const std::array<const CpuBuffer<Fp>*, 3>& groups,
                  const CpuBuffer<Fp>& mix, const CpuBuffer<Fp>& global, const FpExt& poly_mix, size_t po2,
                  size_t cycles) const override {
    const size_t domain = kInvRate * cycles;
    if (po2 + 2 > kMaxRootsLog) fatal("po2 " + std::to_string(po2) + " is beyond the roots of unity");
    if (check.size() != 4 * domain) fatal("check buffer of " + std::to_string(check.size()) + " cells");
    if (global.size() < circuit_.output_count() || mix.size() < circuit_.mix_size())
      fatal("global or mix buffer shorter than the circuit's");
    const std::array<size_t, 3> widths = circuit_.group_widths();
    for (size_t g = 0; g < 3; ++g)
      if (groups[g]->size() != widths[g] * domain) fatal("evaluated group of the wrong size");

    // x_i^n = 3^n * w_4^(i mod 4), so the inverse vanishing values repeat with period 4.
    std::array<Fp, 4> inv_zeroed;
    const Fp three_n = Fp(3).pow(cycles);
    for (size_t k = 0; k < 4; ++k) inv_zeroed[k] = (three_n * ROOTS_OF_UNITY_INV[2].pow(k) - Fp::one()).inv();

    auto r0 = groups[0]->read_slice();
    auto r1 = groups[1]->read_slice();
    auto r2 = groups[2]->read_slice();
    auto outs = global.read_slice();
    auto mixes = mix.read_slice();
    auto out = check.write_slice();
    const Fp* const cols[3] = {r0.data(), r1.data(), r2.data()};
    Fp* const dst = out.data();
    if (domain % CheckProgram::kRows != 0) {  // a domain smaller than one tile: row by row
      const std::vector<FpExt> pows = mix_powers(poly_mix);
      for (size_t row = 0; row < domain; ++row) {
        const FpExt v = eval_row(cols, domain, row, outs.data(), mixes.data(), pows.data());
        for (size_t k = 0; k < 4; ++k) dst[k * domain + row] = v[k] * inv_zeroed[row & 3];
      }
      return;
    }
    check_.eval(cols, domain, outs.data(), mixes.data(), poly_mix, inv_zeroed, dst, best_check_kernel());
  }

  // The compiled check program that eval_check runs (tests run it with each kernel).
  const CheckProgram& check_program() const { return check_; }

 private:
  static AnalysisContext analyse(const Circuit& circuit) {
    AnalysisContext ac;
    auto m = circuit.constraints(ac);
    ac.note_result_degree(m.degree);
    return ac;
  }

  Circuit circuit_;
  AnalysisContext analysis_;
  OwnedTapTable taps_;
  StepRecorder recorder_;
  StepProgram program_{};
  CircuitDef def_{};
  CheckProgram check_;
};

}  // namespace ornix
