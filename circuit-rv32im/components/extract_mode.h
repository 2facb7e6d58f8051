// Extraction mode: the Top step walked again over a row that the witness step has already
// written, with reads only. Each register loads its cell instead of storing it, a mux enters
// the arm its loaded selectors pick, each byte and half-word lookup entry passes its range
// flag to the check hook (it is not counted again), and the checks, the preflight externs and
// the counters are left out. The accumulation reads the row's big-integer state this way.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "circuit-rv32im/components/witness_mode.h"

namespace ornix::circuit::rv32im_v2::components {

class ExtractMode : public NumericCells {
 public:
  ExtractMode(cpu::ExecContext& ctx, cpu::BufferObj* data, cpu::BufferObj* global) : NumericCells(ctx, data, global) {}

  Val nondet(uint16_t column, Fp) { return data_->load(ctx_, column, 0); }
  Val global_nondet(uint16_t column, Fp) { return global(column); }
  void eqz(Val, const char*) const {}
  void eqz_ext(const ExtLanes<Val>&, const char*) const {}

  void lookup_count(uint32_t, Val, Val) {}
  void check_message(Val flag, const char* text) { cpu::extern_checkMessage(ctx_, flag, text); }
  std::array<Fp, 5> memory_txn(Fp) { return {}; }
  void memory_hook(Val, Val, Val, Val, Val) {}
  Fp cycle_table_count(Val) { return Fp(); }
  std::array<Fp, 16> big_int_bytes() { return {}; }
  Fp is_first_cycle() { return Fp(); }
  std::array<Fp, 2> major_minor() { return {}; }
  Fp lookup_read(uint32_t, Val) { return Fp(); }
  std::array<Fp, 4> divide(Val, Val, Val, Val, Val) { return {}; }
  Fp peek_txn_word() { return Fp(); }
  Fp host_write() { return Fp(); }
  std::array<Fp, 2> paging_info() { return {}; }
  void log(const char*, std::initializer_list<Val>) {}
};

// The Top step of the context's row in extraction mode over the Top layout `top`.
void walk_Top(ExtractMode& x, Layout top);

}  // namespace ornix::circuit::rv32im_v2::components
