#include "circuit-rv32im/kernels/buffers.h"

#include <cstdio>
#include <stdexcept>

#include "common/fatal.h"

namespace ornix::circuit::rv32im_v2::cpu {

namespace {

uint32_t& cell(RawBuffer& b, uint64_t row, uint64_t col) { return b.buf[col * b.rows + row]; }

Val read_cell(RawBuffer& b, uint64_t row, uint64_t col) {
  const uint32_t v = cell(b, row, col);
  if (v == UNSET_CELL && b.checked) {
    std::printf("get(row: %zu, col: %zu) -> 0x%08x\n", size_t(row), size_t(col), UNSET_CELL);
    throw std::runtime_error("Read of unset value");
  }
  return Val::from_raw(v);
}

// Cells are write-once while checked: the same value may be stored again, another may not.
void write_cell(RawBuffer& b, uint64_t row, uint64_t col, Val val, const char* label) {
  uint32_t& c = cell(b, row, col);
  if (c == UNSET_CELL || c == val.raw() || !b.checked) {
    c = val.raw();
    return;
  }
  std::printf("%s(row: %zu, col: %zu, val: 0x%08x) cur: 0x%08x\n", label, size_t(row), size_t(col), val.as_u32(),
              Val::from_raw(c).as_u32());
  throw std::runtime_error("Inconsistent set");
}

template <size_t N>
void add_counts(const std::array<std::atomic<uint32_t>, N>& from, std::array<std::atomic<uint32_t>, N>& into) {
  for (size_t i = 0; i < N; ++i) {
    const uint32_t n = from[i].load(std::memory_order_relaxed);
    if (n != 0) into[i].fetch_add(n, std::memory_order_relaxed);
  }
}

}  // namespace

void LookupTables::add_into(LookupTables& total) const {
  add_counts(u8_counts, total.u8_counts);
  add_counts(u16_counts, total.u16_counts);
}

Val MutableBufObj::load(ExecContext& ctx, uint64_t col, uint64_t back) {
  if (limit_ != 0 && col > limit_ && back != 0) return Val();
  const uint64_t rows = buf_->rows;
  return read_cell(*buf_, back == 0 ? ctx.cycle : (ctx.cycle + rows - back) % rows, col);
}

void MutableBufObj::store(ExecContext& ctx, uint64_t col, Val val) { write_cell(*buf_, ctx.cycle, col, val, "set"); }

Val GlobalBufObj::load(ExecContext&, uint64_t col, uint64_t back) {
  ORNIX_CHECK(back == 0, "back == 0");
  return read_cell(*buf_, 0, col);
}

void GlobalBufObj::store(ExecContext&, uint64_t col, Val val) { write_cell(*buf_, 0, col, val, "setGlobal"); }

}  // namespace ornix::circuit::rv32im_v2::cpu
