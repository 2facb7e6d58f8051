// The two evaluation modes of the accumulation step. Its registers (the partial sums, the row
// total, the big-integer state) live in the accumulation buffer, so `cell` and `nondet` of
// these modes address that buffer; the argument entries are read from the data buffer through
// `data`, and the random mix values through `mix` (cell i of the 36 mix cells); the global
// cells only by the walk of the Top step that the big-integer extraction makes.
#pragma once

#include <cstdint>

#include "circuit-rv32im/components/constraint_mode.h"
#include "circuit-rv32im/components/extract_mode.h"
#include "circuit-rv32im/components/witness_mode.h"
#include "zkp/verify/taps.h"

namespace ornix::circuit::rv32im_v2::components {

class WitnessAccumMode : public WitnessMode {
 public:
  WitnessAccumMode(cpu::ExecContext& ctx, cpu::MutableBufObj* accum, cpu::MutableBufObj* data, cpu::GlobalBufObj* mix,
                   cpu::GlobalBufObj* global = nullptr)
      : WitnessMode(ctx, accum, global), accum_(accum), top_data_(data), mix_(mix) {}

  // The accumulation cells, through the concrete accessors (calls the compiler can inline).
  Val cell(uint16_t column, uint64_t back) { return accum_->load(ctx_, column, back); }
  Val nondet(uint16_t column, Fp value) {
    accum_->store(ctx_, column, value);
    return accum_->load(ctx_, column, 0);
  }
  Val data(uint16_t column, uint64_t back = 0) { return top_data_->load(ctx_, column, back); }
  Val mix(uint16_t cell) { return mix_->load(ctx_, cell, 0); }
  // The row's data and global cells as the Top step's walk reads them.
  ExtractMode top_cells() { return ExtractMode(ctx_, top_data_, global_); }

 private:
  cpu::MutableBufObj* accum_;
  cpu::MutableBufObj* top_data_;
  cpu::GlobalBufObj* mix_;
};

template <class C>
class ConstraintAccumMode : public ConstraintMode<C> {
 public:
  using Val = typename C::Val;

  explicit ConstraintAccumMode(C& c) : ConstraintMode<C>(c, kRegisterGroupAccum) {}
  // Continues the chain of the Top step's terms.
  ConstraintAccumMode(C& c, typename C::Mix start) : ConstraintMode<C>(c, kRegisterGroupAccum, std::move(start)) {}

  Val data(uint16_t column, uint64_t back = 0) { return this->context().tap(kRegisterGroupData, column, back); }
  Val mix(uint16_t cell) { return this->context().mix(cell); }
};

}  // namespace ornix::circuit::rv32im_v2::components
