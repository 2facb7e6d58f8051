// The witness context of one step: loads and stores of the cycle's row through the data
// accessor, taken inline when the accessor is the data buffer's own, through its
// operation table otherwise (with the same values, traces and failures).
#pragma once

#include <typeinfo>

#include "circuit-keccak/kernels/buffers.h"

namespace ornix::circuit::keccak::cpu {

class Row {
 public:
  Row(ExecContext& ctx, BufferObj& buf)
      : ctx_(ctx), buf_(buf), direct_(typeid(buf) == typeid(MutableBufObj) ? static_cast<MutableBufObj*>(&buf) : nullptr) {}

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

  ExecContext& ctx() { return ctx_; }
  BufferObj& buffer() { return buf_; }

 private:
  ExecContext& ctx_;
  BufferObj& buf_;
  MutableBufObj* direct_;
};

}  // namespace ornix::circuit::keccak::cpu
