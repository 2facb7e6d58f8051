// The two numeric evaluations of a circuit's constraint code (constraint_builder.h).
#pragma once

#include <cstddef>
#include <span>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/prove/tap_table_builder.h"
#include "zkp/verify/step_program.h"

namespace ornix {

// The prover's evaluation at one row of the extended domain of d rows: base-field cells read
// from the evaluated group buffers (column-major), the tap `back` rows earlier being 4 * back
// domain rows earlier (cyclically). The mixing multipliers do not depend on the row, so a sum
// carries the exponent of its next multiplier and reads the powers from a table.
class RowContext {
 public:
  using Val = Fp;
  struct Mix {
    FpExt total;
    size_t power;
  };

  RowContext(const Fp* const* groups, size_t domain, size_t row, const Fp* outputs, const Fp* mix,
             const FpExt* powers)
      : groups_(groups), domain_(domain), row_(row), outputs_(outputs), mix_(mix), powers_(powers) {}

  Fp tap(size_t group, size_t column, size_t back) const {
    return groups_[group][column * domain_ + ((row_ - 4 * back) & (domain_ - 1))];
  }
  Fp konst(uint32_t v) const { return Fp(v); }
  Fp output(size_t i) const { return outputs_[i]; }
  Fp mix(size_t i) const { return mix_[i]; }
  Mix mix_start() const { return {FpExt(), 0}; }
  Mix constrain(const Mix& m, Fp v) const { return {m.total + powers_[m.power] * v, m.power + 1}; }
  Mix mix_if(const Mix& outer, Fp cond, const Mix& inner) const {
    return {outer.total + powers_[outer.power] * (inner.total * cond), outer.power + inner.power};
  }

 private:
  const Fp* const* groups_;
  size_t domain_;
  size_t row_;
  const Fp* outputs_;
  const Fp* mix_;
  const FpExt* powers_;
};

// Evaluation at a point of the extension field from the tap values there (one per tap, in
// table order), with the multipliers carried as values: the same arithmetic as the step
// program's interpreter, written independently of it.
class PointContext {
 public:
  using Val = FpExt;
  using Mix = MixAccumulator;

  PointContext(const OwnedTapTable& taps, std::span<const FpExt> eval_us, std::span<const Fp> outputs,
               std::span<const Fp> mix, const FpExt& constraint_mix)
      : taps_(taps), eval_us_(eval_us), outputs_(outputs), mix_(mix), constraint_mix_(constraint_mix) {}

  FpExt tap(size_t group, size_t column, size_t back) const {
    return eval_us_[taps_.tap_index(group, column, back)];
  }
  FpExt konst(uint32_t v) const { return FpExt(Fp(v)); }
  FpExt output(size_t i) const { return FpExt(outputs_[i]); }
  FpExt mix(size_t i) const { return FpExt(mix_[i]); }
  Mix mix_start() const { return {FpExt(), FpExt::one()}; }
  Mix constrain(const Mix& m, const FpExt& v) const {
    return {m.total + m.multiplier * v, m.multiplier * constraint_mix_};
  }
  Mix mix_if(const Mix& outer, const FpExt& cond, const Mix& inner) const {
    return {outer.total + cond * inner.total * outer.multiplier, outer.multiplier * inner.multiplier};
  }

 private:
  const OwnedTapTable& taps_;
  std::span<const FpExt> eval_us_;
  std::span<const Fp> outputs_;
  std::span<const Fp> mix_;
  FpExt constraint_mix_;
};

}  // namespace ornix
