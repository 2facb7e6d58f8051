// The buffers that the Keccak prover lends its witness kernels, the per-cycle context and
// the write-once cell accessors through which every step reads and writes columns. Cells
// hold base-field values in Montgomery form; 0xFFFFFFFF marks a cell not yet set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fp.h"

namespace ornix::circuit::keccak::cpu {

using Val = ornix::Fp;

inline constexpr uint32_t UNSET_CELL = 0xFFFFFFFF;
inline constexpr size_t DATA_COLUMNS = 1096;
inline constexpr size_t GLOBAL_COLUMNS = 17;

// A column-major buffer of the host: cell (row, col) is buf[row + col * rows]. With `strict`
// set, a read of an unset cell is an error; a change of a set cell is always one.
struct RawBuffer {
  uint32_t* buf = nullptr;
  size_t rows = 0;
  size_t cols = 0;
  bool strict = false;
};

// The preflight as the kernels see it: the input states, their count and the state index
// of every cycle.
struct KeccakPreflightTrace {
  const uint64_t* states = nullptr;  // 25 lanes per state
  uint32_t state_count = 0;
  const uint32_t* state_index = nullptr;  // one per cycle
};

struct ExecContext {
  const KeccakPreflightTrace* preflight = nullptr;
  size_t cycle = 0;  // the row being generated
};

// The failure paths of the accessors: the trace line on standard output, then the error.
[[noreturn]] void unset_read(size_t row, size_t col);
[[noreturn]] void inconsistent_set(size_t row, size_t col, uint32_t val, uint32_t cur);

// No virtual destructor: accessors live on the stack of one cycle.
class BufferObj {
 public:
  virtual Val load(ExecContext& ctx, size_t col, size_t back) = 0;
  virtual void store(ExecContext& ctx, size_t col, Val val) = 0;

 protected:
  ~BufferObj() = default;
};

// The data buffer, addressed at the context's cycle; rows before row 0 read as zero.
class MutableBufObj final : public BufferObj {
 public:
  explicit MutableBufObj(RawBuffer* buf) : buf_(buf) {}
  Val load(ExecContext& ctx, size_t col, size_t back) override { return load_direct(ctx.cycle, col, back); }
  void store(ExecContext& ctx, size_t col, Val val) override { store_direct(ctx.cycle, col, val); }

  // The same operations without the call through the operation table.
  Val load_direct(size_t cycle, size_t col, size_t back) const {
    if (back > cycle) return Val();
    const size_t row = cycle - back;
    const uint32_t w = buf_->buf[row + col * buf_->rows];
    if (w == UNSET_CELL && buf_->strict) [[unlikely]]
      unset_read(row, col);
    return Val::from_raw(w);
  }
  void store_direct(size_t cycle, size_t col, Val val) const {
    uint32_t& w = buf_->buf[cycle + col * buf_->rows];
    if (w == val.raw()) return;  // an equal store leaves the cell untouched
    if (w != UNSET_CELL) [[unlikely]]
      inconsistent_set(cycle, col, val.raw(), w);
    w = val.raw();
  }

 private:
  RawBuffer* buf_;
};

// The global cells: one row, read only at back 0. Several state-0 rows store the same
// values into them at once, so the cells are written atomically.
class GlobalBufObj final : public BufferObj {
 public:
  explicit GlobalBufObj(RawBuffer* buf) : buf_(buf) {}
  Val load(ExecContext& ctx, size_t col, size_t back) override;
  void store(ExecContext& ctx, size_t col, Val val) override;

 private:
  RawBuffer* buf_;
};

}  // namespace ornix::circuit::keccak::cpu
