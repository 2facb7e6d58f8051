// The raw buffers that the host lends the RV32IM kernels, and the cell accessors through
// which every generated step reads and writes columns. Cells hold base-field values in
// Montgomery form; 0xFFFFFFFF marks a cell not yet set.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "circuit-rv32im/prove/witgen/preflight_trace.h"
#include "common/fatal.h"
#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::circuit::rv32im_v2::cpu {

using Val = ornix::Fp;
using ExtVal = ornix::FpExt;
using ornix::rv32im::MemoryTransaction;
using ornix::rv32im::PreflightCycle;
using ornix::rv32im::PreflightTrace;

inline constexpr uint32_t UNSET_CELL = 0xFFFFFFFF;

// Fixed shapes of the RV32IM buffers (columns; global and mix are one row).
inline constexpr uint64_t GLOBAL_COLUMNS = 90;
inline constexpr uint64_t DATA_COLUMNS = 211;
inline constexpr uint64_t ACCUM_COLUMNS = 103;
inline constexpr uint64_t MIX_COLUMNS = 36;

// A column-major buffer of the host: cell (row, col) is buf[col * rows + row]. While
// `checked` is true a read of an unset cell and a change of a set cell are errors.
struct RawBuffer {
  uint32_t* buf = nullptr;
  uint64_t rows = 0;
  uint64_t cols = 0;
  bool checked = false;
};

// The lookup counters of one entry-point call; they only grow, by atomic additions.
struct LookupTables {
  std::array<std::atomic<uint32_t>, 256> u8_counts{};
  std::array<std::atomic<uint32_t>, 65536> u16_counts{};

  // Adds every count to `total` (the counts of one task into those of the whole call).
  void add_into(LookupTables& total) const;
};

// What every generated step receives.
struct ExecContext {
  PreflightTrace* trace = nullptr;
  LookupTables* tables = nullptr;
  uint64_t cycle = 0;  // the cycle or row being computed
};

// The accessors' failures: print the diagnostic line, then throw "Read of unset value" or
// "Inconsistent set".
[[noreturn]] void unset_read(uint64_t row, uint64_t col);
[[noreturn]] void inconsistent_set(const char* label, uint64_t row, uint64_t col, Val val, uint32_t current);

// A cell's value, refusing an unset one while checked.
inline Val read_cell(const RawBuffer& b, uint64_t row, uint64_t col) {
  const uint32_t v = b.buf[col * b.rows + row];
  if (v == UNSET_CELL && b.checked) unset_read(row, col);
  return Val::from_raw(v);
}

// Cells are write-once while checked: the same value may be stored again, another may not.
inline void write_cell(RawBuffer& b, uint64_t row, uint64_t col, Val val, const char* label) {
  uint32_t& c = b.buf[col * b.rows + row];
  if (c != UNSET_CELL && c != val.raw() && b.checked) inconsistent_set(label, row, col, val, c);
  c = val.raw();
}

class BufferObj {
 public:
  virtual ~BufferObj() = default;
  virtual Val load(ExecContext& ctx, uint64_t col, uint64_t back) = 0;
  virtual void store(ExecContext& ctx, uint64_t col, Val val) = 0;
};

// A trace buffer; reads of rows `back` before the current one wrap around. With a nonzero
// limit, previous-row reads of the columns above it give 0.
class MutableBufObj final : public BufferObj {
 public:
  MutableBufObj(RawBuffer* buf, uint64_t limit = 0) : buf_(buf), limit_(limit) {}
  Val load(ExecContext& ctx, uint64_t col, uint64_t back) override {
    if (limit_ != 0 && col > limit_ && back != 0) return Val();
    const uint64_t row = back <= ctx.cycle ? ctx.cycle - back : (ctx.cycle + buf_->rows - back) % buf_->rows;
    return read_cell(*buf_, row, col);
  }
  void store(ExecContext& ctx, uint64_t col, Val val) override { write_cell(*buf_, ctx.cycle, col, val, "set"); }

 private:
  RawBuffer* buf_;
  uint64_t limit_;
};

// A one-row buffer (the global cells, the mix values); only the current row is read.
class GlobalBufObj final : public BufferObj {
 public:
  explicit GlobalBufObj(RawBuffer* buf) : buf_(buf) {}
  Val load(ExecContext&, uint64_t col, uint64_t back) override {
    ORNIX_CHECK(back == 0, "back == 0");
    return read_cell(*buf_, 0, col);
  }
  void store(ExecContext&, uint64_t col, Val val) override { write_cell(*buf_, 0, col, val, "setGlobal"); }

 private:
  RawBuffer* buf_;
};

}  // namespace ornix::circuit::rv32im_v2::cpu
