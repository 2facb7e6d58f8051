/*
 * Holds the failure paths of the cell accessors and the atomic access to the one-row global
 * buffer, whose cells concurrent rows may store into.
 */
#include "circuit-keccak/kernels/buffers.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "common/fatal.h"

namespace ornix::circuit::keccak::cpu {

void unset_read(size_t row, size_t col) {
  // The reported value is always UNSET_CELL, the marker that was read.
  std::printf("get(row: %zu, col: %zu) -> 0x%08x\n", row, col, UNSET_CELL);
  throw std::runtime_error("Read of unset value");
}

void inconsistent_set(size_t row, size_t col, uint32_t val, uint32_t cur) {
  // Both values are printed in canonical form, converted from their raw Montgomery words.
  std::printf("set(row: %zu, col: %zu, val: 0x%08x) cur: 0x%08x\n", row, col, Val::from_raw(val).as_u32(),
              Val::from_raw(cur).as_u32());
  throw std::runtime_error("Inconsistent set");
}

Val GlobalBufObj::load(ExecContext&, size_t col, size_t back) {
  ORNIX_CHECK(back == 0, "back == 0");
  // The single row means col indexes the cell directly. The load is atomic because other rows may
  // be storing at the same time.
  const uint32_t w = std::atomic_ref<uint32_t>(buf_->buf[col]).load(std::memory_order_relaxed);
  if (w == UNSET_CELL && buf_->strict) unset_read(0, col);
  return Val::from_raw(w);
}

void GlobalBufObj::store(ExecContext&, size_t col, Val val) {
  std::atomic_ref<uint32_t> cell(buf_->buf[col]);
  uint32_t cur = UNSET_CELL;
  // The exchange sets an unset cell. If it fails, cur holds the value already there, and an equal
  // value is accepted, so identical concurrent stores all succeed.
  if (cell.compare_exchange_strong(cur, val.raw(), std::memory_order_relaxed) || cur == val.raw()) return;
  inconsistent_set(0, col, val.raw(), cur);
}

}  // namespace ornix::circuit::keccak::cpu
