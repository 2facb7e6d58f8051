/*
 * Merges one task's lookup counts into the totals of a whole call, and reports the cell accessors'
 * failures. Each failure prints a diagnostic line and then throws a `runtime_error`.
 */
#include "circuit-rv32im/kernels/buffers.h"

#include <cstdio>
#include <stdexcept>

namespace ornix::circuit::rv32im_v2::cpu {

namespace {

template <size_t N>
void add_counts(const std::array<std::atomic<uint32_t>, N>& from, std::array<std::atomic<uint32_t>, N>& into) {
  for (size_t i = 0; i < N; ++i) {
    const uint32_t n = from[i].load(std::memory_order_relaxed);
    // Zero counts skip the atomic add. Relaxed order is enough here because only the final sums
    // are read, not their ordering against other memory.
    if (n != 0) into[i].fetch_add(n, std::memory_order_relaxed);
  }
}

}  // namespace

void LookupTables::add_into(LookupTables& total) const {
  add_counts(u8_counts, total.u8_counts);
  add_counts(u16_counts, total.u16_counts);
}

void unset_read(uint64_t row, uint64_t col) {
  // The printed value is always the unset marker itself.
  std::printf("get(row: %zu, col: %zu) -> 0x%08x\n", size_t(row), size_t(col), UNSET_CELL);
  throw std::runtime_error("Read of unset value");
}

void inconsistent_set(const char* label, uint64_t row, uint64_t col, Val val, uint32_t current) {
  // `cur` shows the word already stored in the cell, converted from its raw form.
  std::printf("%s(row: %zu, col: %zu, val: 0x%08x) cur: 0x%08x\n", label, size_t(row), size_t(col), val.as_u32(),
              Val::from_raw(current).as_u32());
  throw std::runtime_error("Inconsistent set");
}

}  // namespace ornix::circuit::rv32im_v2::cpu
