// Constraint mode of the Keccak steps: the same step code run over any context of the
// one-source constraint concept (zkp/prove/constraint_builder.h). A cell becomes the tap of
// its data column, each check the next term of the current block, and each arm a block of
// its own under its selector. Inside a control state's group, the stores into the shared
// columns 16..931 are held and emitted after the group's own checks as its run, one term
// per column in column order: the stored value minus the cell, or the constant zero where
// the cell keeps its own value (a value the witness chose, or a cell stored again). Stores
// elsewhere are terms at once. Externs and the witness's choices produce nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "core/fp.h"
#include "zkp/verify/taps.h"

namespace ornix::circuit::keccak::cpu {

// The shared columns of every control state's group.
inline constexpr size_t kRunFirst = 16;
inline constexpr size_t kRunColumns = 916;

template <class E>
class ConstraintMode {
 public:
  using Val = typename E::Val;
  using Mix = typename E::Mix;
  static constexpr bool kWitness = false;

  explicit ConstraintMode(E& e) : e_(e), block_(e.mix_start()) {}

  Val konst(uint32_t v) { return e_.konst(v); }
  Fp hint(const Val&) const { return Fp(); }
  Val load(size_t col, size_t back = 0) { return e_.tap(kRegisterGroupData, col, back); }
  Val global(size_t k) { return e_.output(k); }

  // (The arms of one choice may each choose the same cells.)
  Val nondet(size_t col, Fp) {
    if (in_run(col) && kind_[col - kRunFirst] != kKept) set_run(col, kKept);
    return load(col, 0);
  }
  // A cell stored again with its value: a column set earlier in the group keeps its term.
  void keep(size_t col) {
    if (in_run(col)) {
      if (kind_[col - kRunFirst] == kUnset) kind_[col - kRunFirst] = kKept;
    } else
      eqz(konst(0));
  }
  void store(size_t col, const Val& v) {
    if (in_run(col)) {
      set_run(col, kStored);
      run_[col - kRunFirst] = v;
    } else {
      eqz(v - load(col, 0));
    }
  }
  Val put(size_t col, const Val& v) {
    store(col, v);
    return load(col, 0);
  }
  void global_store(size_t k, const Val& v) { eqz(v - e_.output(k)); }
  void eqz(const Val& v) { block_ = e_.constrain(block_, v); }

  // Runs `body` in a new block and adds that block to the current one under `selector`.
  template <class Body>
  void block(const Val& selector, Body&& body) {
    Mix outer = block_;
    block_ = e_.mix_start();
    std::forward<Body>(body)();
    block_ = e_.mix_if(outer, selector, block_);
  }

  // A control state's group: its checks, then its run over the shared columns.
  template <class Body>
  void group(const Val& selector, Body&& body) {
    block(selector, [&] {
      if (run_open_) fatal("Keccak constraint groups do not nest");
      run_open_ = true;
      kind_.fill(kUnset);
      std::forward<Body>(body)();
      run_open_ = false;
      for (size_t i = 0; i < kRunColumns; ++i) {
        switch (kind_[i]) {
          case kStored:
            eqz(run_[i] - load(kRunFirst + i, 0));
            break;
          case kKept:
            eqz(konst(0));
            break;
          default:
            fatal("Keccak constraint group leaves column " + std::to_string(kRunFirst + i) + " unset");
        }
      }
    });
  }

  Fp extern_cycle() const { return Fp(); }
  Fp extern_state_piece(uint32_t) const { return Fp(); }
  Fp extern_more_states() const { return Fp(); }

  Mix result() const { return block_; }

 private:
  enum Kind : uint8_t { kUnset, kStored, kKept };

  bool in_run(size_t col) const { return run_open_ && col >= kRunFirst && col < kRunFirst + kRunColumns; }
  void set_run(size_t col, Kind k) {
    if (kind_[col - kRunFirst] != kUnset) fatal("Keccak column " + std::to_string(col) + " stored twice in a group");
    kind_[col - kRunFirst] = k;
  }

  E& e_;
  Mix block_;
  bool run_open_ = false;
  std::array<Kind, kRunColumns> kind_{};
  std::array<Val, kRunColumns> run_{};
};

}  // namespace ornix::circuit::keccak::cpu
