// Witness mode of the Keccak steps: loads and stores of the cycle's row through the data
// accessor, taken inline when the accessor is the data buffer's own, through its operation
// table otherwise (with the same values, traces and failures). The step code is written
// once over a mode (this one, or the constraint mode of kernels/constraint_mode.h): checks
// are no-ops here, values the witness chooses are stored, and an arm runs when its selector
// is nonzero.
#pragma once

#include <typeinfo>

#include "circuit-keccak/kernels/buffers.h"
#include "circuit-keccak/kernels/externs.h"

namespace ornix::circuit::keccak::cpu {

class Row {
 public:
  using Val = ornix::Fp;
  static constexpr bool kWitness = true;

  Row(ExecContext& ctx, BufferObj& buf, BufferObj* global = nullptr)
      : ctx_(ctx),
        buf_(buf),
        global_(global),
        direct_(typeid(buf) == typeid(MutableBufObj) ? static_cast<MutableBufObj*>(&buf) : nullptr) {}

  Val load(size_t col, size_t back = 0) {
    return direct_ ? direct_->load_direct(ctx_.cycle, col, back) : buf_.load(ctx_, col, back);
  }
  void store(size_t col, Val v) {
    if (direct_)
      direct_->store_direct(ctx_.cycle, col, v);
    else
      buf_.store(ctx_, col, v);
  }
  // Stores v and reads the cell back: later code goes on with the cell's value.
  Val put(size_t col, Val v) {
    store(col, v);
    return load(col, 0);
  }
  // A value the witness chooses (a bit, an inverse, an extern's answer): stored, read back.
  Val nondet(size_t col, Fp v) { return put(col, v); }
  // The cell stored again with its own value.
  void keep(size_t col) { store(col, load(col, 0)); }

  Val konst(uint32_t v) const { return Val(v); }
  // The witness's view of a value (the constraint mode has none).
  Fp hint(Val v) const { return v; }
  void eqz(Val) const {}

  template <class Body>
  void block(Val selector, Body&& body) {
    if (selector.as_u32() != 0) body();
  }
  template <class Body>
  void group(Val selector, Body&& body) {
    block(selector, std::forward<Body>(body));
  }

  void global_store(size_t k, Val v) { global_->store(ctx_, k, v); }

  Fp extern_cycle() { return keccak_extern_cycle(ctx_); }
  Fp extern_state_piece(uint32_t k) { return keccak_extern_state_piece(ctx_, Val(k)); }
  Fp extern_more_states() { return keccak_extern_more_states(ctx_); }

  ExecContext& ctx() { return ctx_; }
  BufferObj& buffer() { return buf_; }

 private:
  ExecContext& ctx_;
  BufferObj& buf_;
  BufferObj* global_;
  MutableBufObj* direct_;
};

}  // namespace ornix::circuit::keccak::cpu
