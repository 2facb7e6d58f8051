// The two numeric evaluations of a circuit's constraint code (constraint_builder.h).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/fp.h"
#include "core/fp_ext.h"
#include "zkp/prove/packed_fp.h"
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
  Mix constrain_ext(const Mix& m, const std::array<Fp, 4>& l) const {
    return {m.total + powers_[m.power] * FpExt(l[0], l[1], l[2], l[3]), m.power + 1};
  }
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

// The prover's evaluation of W consecutive rows [row, row + W) of the extended domain at once:
// the same as RowContext lane by lane, reading each column as one contiguous run.
template <size_t W>
class TileContext {
 public:
  using Val = PackedFp<W>;
  struct Mix {
    std::array<FpExt, W> total;
    size_t power;
  };

  TileContext(const Fp* const* groups, size_t domain, size_t row, const Fp* outputs, const Fp* mix,
              const FpExt* powers)
      : groups_(groups), domain_(domain), row_(row), outputs_(outputs), mix_(mix), powers_(powers) {}

  [[gnu::always_inline]] Val tap(size_t group, size_t column, size_t back) const {
    const Fp* col = groups_[group] + column * domain_;
    const size_t start = (row_ - 4 * back) & (domain_ - 1);
    Val out;
    if (start + W <= domain_) {
      for (size_t i = 0; i < W; ++i) out.v[i] = col[start + i];
    } else {
      for (size_t i = 0; i < W; ++i) out.v[i] = col[(start + i) & (domain_ - 1)];
    }
    return out;
  }
  Val konst(uint32_t v) const { return Val::splat(Fp(v)); }
  Val output(size_t i) const { return Val::splat(outputs_[i]); }
  Val mix(size_t i) const { return Val::splat(mix_[i]); }
  Mix mix_start() const { return Mix{{}, 0}; }
  [[gnu::always_inline]] Mix constrain(const Mix& m, const Val& v) const {
    Mix r;
    const FpExt p = powers_[m.power];
    for (size_t i = 0; i < W; ++i) r.total[i] = m.total[i] + p * v.v[i];
    r.power = m.power + 1;
    return r;
  }
  [[gnu::always_inline]] Mix constrain_ext(const Mix& m, const std::array<Val, 4>& l) const {
    Mix r;
    const FpExt p = powers_[m.power];
    for (size_t i = 0; i < W; ++i) r.total[i] = m.total[i] + p * FpExt(l[0].v[i], l[1].v[i], l[2].v[i], l[3].v[i]);
    r.power = m.power + 1;
    return r;
  }
  [[gnu::always_inline]] Mix mix_if(const Mix& outer, const Val& cond, const Mix& inner) const {
    Mix r;
    const FpExt p = powers_[outer.power];
    for (size_t i = 0; i < W; ++i) r.total[i] = outer.total[i] + p * (inner.total[i] * cond.v[i]);
    r.power = outer.power + inner.power;
    return r;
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
  Mix constrain_ext(const Mix& m, const std::array<FpExt, 4>& l) const {
    FpExt v = l[0];
    for (size_t k = 1; k < 4; ++k) {
      FpExt xk;
      xk[k] = Fp::one();
      v = v + l[k] * xk;
    }
    return constrain(m, v);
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
