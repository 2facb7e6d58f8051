// Constraint mode of the recursion row kernel: the same row template, run once over a context
// of the one-source constraint concept (zkp/prove/constraint_builder.h). Code and data cells
// become taps, a constrained cell the term (cell - value), an explicit check its value, and
// each guarded block an inner chain under its condition. Externs and the values the witness
// chooses give nothing.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/fp.h"
#include "circuit-recursion/kernels/row_values.h"
#include "core/fp_ext.h"
#include "zkp/verify/taps.h"

namespace ornix::recursion {

inline constexpr size_t kGroupAccum = kRegisterGroupAccum;
inline constexpr size_t kGroupCode = kRegisterGroupCode;
inline constexpr size_t kGroupData = kRegisterGroupData;

template <class C>
class ConstraintExec {
 public:
  using Val = typename C::Val;
  using Mix = typename C::Mix;
  static constexpr bool kWitness = false;

  explicit ConstraintExec(C& c) : c_(c), block_(c.mix_start()) {}

  Val konst(uint32_t v) { return c_.konst(v); }
  Val konst_fp(Fp v) { return c_.konst(v.as_u32()); }
  Fp hint(const Val&) const { return Fp(); }
  bool taken(const Val&) const { return true; }

  Val code(size_t col) { return c_.tap(kGroupCode, col, 0); }
  // A data cell as the register of one view; a context without views reads it plainly.
  Val view_cell(CellView view, size_t col, size_t back = 0) {
    if constexpr (requires { c_.tap(kGroupData, col, back, uint32_t{}); })
      return c_.tap(kGroupData, col, back, static_cast<uint32_t>(view));
    else
      return c_.tap(kGroupData, col, back);
  }
  Val view_cell_or_zero(CellView view, size_t col, size_t back) { return view_cell(view, col, back); }
  Val view_reg(CellView view, size_t col, const Val& v) {
    const Val t = view_cell(view, col);
    eqz(t - v);
    return t;
  }
  Val cell(size_t col, size_t back = 0) { return view_cell(CellView::kRow, col, back); }
  Val cell_or_zero(size_t col, size_t back) { return cell(col, back); }

  Val reg(size_t col, const Val& v) { return view_reg(CellView::kRow, col, v); }
  Val nondet(size_t col, Fp) { return cell(col); }
  Val zero(size_t col) {
    const Val t = cell(col);
    eqz(t);
    return t;
  }
  void eqz(const Val& v) { block_ = c_.constrain(block_, v); }
  void eqz_ext(const std::array<Val, 4>& v) {
    for (const Val& lane : v) eqz(lane);
  }
  void check(const Val& v, const char*) { eqz(v); }
  template <class Body>
  void constraints_only(Body&& body) {
    std::forward<Body>(body)();
  }

  Val mix(size_t i) { return c_.mix(i); }
  Val acc(size_t col, size_t back = 0) { return c_.tap(kGroupAccum, col, back); }
  Val acc_nondet(size_t col, Fp) { return acc(col); }
  Val acc_reg(size_t col, const Val& v) {
    const Val t = acc(col);
    eqz(t - v);
    return t;
  }
  Val acc_zero(size_t col) {
    const Val t = acc(col);
    eqz(t);
    return t;
  }

  // Runs body as an inner chain and folds it into the current one under cond.
  template <class Body>
  void block(const Val& cond, Body&& body) {
    Mix outer = block_;
    block_ = c_.mix_start();
    std::forward<Body>(body)();
    block_ = c_.mix_if(outer, cond, block_);
  }

  // The same inner chain under several conditions: computed once, folded in under each.
  template <class Body>
  void shared_block(SharedChain id, const Val& cond, Body&& body) {
    std::optional<Mix>& slot = shared_[static_cast<size_t>(id)];
    if (!slot) {
      Mix outer = block_;
      block_ = c_.mix_start();
      std::forward<Body>(body)();
      slot = block_;
      block_ = outer;
    }
    block_ = c_.mix_if(block_, cond, *slot);
  }

  // Values that several blocks compute alike (the SHA-256 round sums): computed once.
  template <class F>
  std::array<Val, 4> round_sums(F&& f) {
    if (!round_sums_) round_sums_ = std::forward<F>(f)();
    return *round_sums_;
  }

  FpExt wom_read(const Val&) const { return {}; }
  FpExt read_iop() { return {}; }
  void hand_wom(size_t) {}
  void set_global(size_t k, const Val& v) { eqz(c_.output(k) - v); }
  std::array<Fp, 5> wom_read_back() { return {}; }
  FpExt accum_read() const { return {}; }
  void accum_write(const FpExt&) {}
  void unimplemented() const {}

  Mix result() const { return block_; }
  C& context() { return c_; }

 private:
  C& c_;
  Mix block_;
  std::array<std::optional<Mix>, static_cast<size_t>(SharedChain::kCount)> shared_;
  std::optional<std::array<Val, 4>> round_sums_;
};

}  // namespace ornix::recursion
