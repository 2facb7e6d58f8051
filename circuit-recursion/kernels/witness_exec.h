// Witness mode of the recursion row kernel: the row template computes the row's values and
// writes each data cell of the current row once. Every code read and nearly every data read
// requires the cell to be set (0xFFFFFFFF marks an unset cell); a write meeting another value
// stops the process. Extern calls go to the witness generator's MachineContext.
//
// Check texts name the cell by a number: code column c is x<c>, data column c at back
// distance b is x<23 + 128 b + c>, accum column c is x<10000 + c>.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"
#include "circuit-recursion/witgen/accum_context.h"
#include "circuit-recursion/witgen/machine_context.h"
#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::recursion {

inline constexpr size_t kDataColumns = 128;
inline constexpr size_t kAccumColumns = 12;
inline constexpr size_t kAccumCellBase = 10000;

[[noreturn]] void fail_unset_read(size_t cell);
[[noreturn]] void fail_rewrite(size_t cell);

class WitnessExec {
 public:
  using Val = Fp;
  static constexpr bool kWitness = true;

  // Rows of witness generation: execution and memory verification.
  WitnessExec(MachineContext& ctx, size_t cycle)
      : machine_(&ctx), code_(ctx.buffers().code), data_(ctx.buffers().data), global_(ctx.buffers().out),
        steps_(ctx.steps()), cycle_(cycle), row_(cycle & (ctx.steps() - 1)) {}
  // Rows of the accumulation: data and code are complete and only read.
  WitnessExec(AccumContext& ctx, size_t cycle)
      : accum_ctx_(&ctx), code_(ctx.buffers().code), data_(const_cast<Fp*>(ctx.buffers().data)),
        mix_(ctx.buffers().mix), accum_(ctx.buffers().accum), steps_(ctx.steps()), cycle_(cycle),
        row_(cycle & (ctx.steps() - 1)) {}

  Val konst(uint32_t v) const { return Fp(v); }
  Val konst_fp(Fp v) const { return v; }
  Fp hint(Val v) const { return v; }
  bool taken(Val cond) const { return cond != Fp::zero(); }

  Val code(size_t col) const {
    const Fp v = code_[col * steps_ + row_];
    if (v == Fp::invalid()) fail_unset_read(col);
    return v;
  }
  Val cell(size_t col, size_t back = 0) const {
    const Fp v = load(data_[col * steps_ + ((cycle_ - back) & (steps_ - 1))]);
    if (v == Fp::invalid()) fail_unset_read(kCodeSize + kDataColumns * back + col);
    return v;
  }
  // An unset cell counts as zero.
  Val cell_or_zero(size_t col, size_t back) const {
    const Fp v = load(data_[col * steps_ + ((cycle_ - back) & (steps_ - 1))]);
    return v == Fp::invalid() ? Fp::zero() : v;
  }

  Val view_cell(CellView, size_t col, size_t back = 0) const { return cell(col, back); }
  Val view_cell_or_zero(CellView, size_t col, size_t back) const { return cell_or_zero(col, back); }

  // A constrained cell: holds v.
  Val reg(size_t col, Val v) { return write(col, v); }
  Val view_reg(CellView, size_t col, Val v) { return write(col, v); }
  // A cell the constraints bind only through other terms.
  Val nondet(size_t col, Fp v) { return write(col, v); }
  // A cell that must hold zero.
  Val zero(size_t col) { return write(col, Fp::zero()); }
  void eqz(Val) {}
  void eqz_ext(const std::array<Val, 4>&) {}
  // A check the witness makes as well: a nonzero value stops generation with the text.
  void check(Val v, const char* text) const {
    if (v != Fp::zero()) throw std::runtime_error(text);
  }
  // Terms that only constraint mode has.
  template <class Body>
  void constraints_only(Body&&) {}

  // ---- accumulation columns and mix ----
  Val mix(size_t i) const { return mix_[i]; }
  Val acc(size_t col, size_t back = 0) const {
    const Fp v = accum_[col * steps_ + ((cycle_ - back) & (steps_ - 1))];
    if (v == Fp::invalid()) fail_unset_read(kAccumCellBase + col);
    return v;
  }
  Val acc_nondet(size_t col, Fp v) {
    Fp& c = accum_[col * steps_ + row_];
    if (c != Fp::invalid() && c != v) fail_rewrite(kAccumCellBase + col);
    c = v;
    return v;
  }
  Val acc_reg(size_t col, Val v) { return acc_nondet(col, v); }
  Val acc_zero(size_t col) { return acc_nondet(col, Fp::zero()); }

  // Runs body when cond is nonzero.
  template <class Body>
  void block(Val cond, Body&& body) {
    if (cond != Fp::zero()) body();
  }
  template <class F>
  std::array<Val, 4> round_sums(F&& f) {
    return std::forward<F>(f)();
  }
  template <class Body>
  void shared_block(SharedChain, Val cond, Body&& body) {
    block(cond, std::forward<Body>(body));
  }

  // ---- externs ----
  FpExt wom_read(Val address) const { return machine_->wom_read(address); }
  FpExt read_iop() { return machine_->read_iop(cycle_); }
  // Hands the five cells from column col on to the write-once-memory row table.
  void hand_wom(size_t col) {
    std::array<Fp, 5> e;
    for (size_t i = 0; i < 5; ++i) e[i] = cell(col + i);
    machine_->plonk_write_wom(cycle_, e);
  }
  void set_global(size_t k, Val v) { global_[k] = v; }
  std::array<Fp, 5> wom_read_back() { return machine_->wom_read_back(cycle_); }
  FpExt accum_read() const { return accum_ctx_->accum_read(cycle_); }
  void accum_write(const FpExt& term) { accum_ctx_->accum_write(cycle_, term); }
  [[noreturn]] void unimplemented() const { throw std::runtime_error("TODO"); }

 private:
  // Rows running on other threads may read a cell of this row (the row before's sorted
  // entry, the chained aux cell) while it is stored with the value it already holds.
  static Fp load(Fp& cell) { return std::atomic_ref<Fp>(cell).load(std::memory_order_relaxed); }

  Val write(size_t col, Fp v) {
    Fp& c = data_[col * steps_ + row_];
    const Fp old = load(c);
    if (old != Fp::invalid() && old != v) fail_rewrite(kCodeSize + col);
    std::atomic_ref<Fp>(c).store(v, std::memory_order_relaxed);
    return v;
  }

  MachineContext* machine_ = nullptr;
  AccumContext* accum_ctx_ = nullptr;
  const Fp* code_;
  Fp* data_;
  Fp* global_ = nullptr;
  const Fp* mix_ = nullptr;
  Fp* accum_ = nullptr;
  size_t steps_;
  size_t cycle_;
  size_t row_;
};

}  // namespace ornix::recursion
