// Constraint mode: the same component code, run once per circuit build over any context of
// the one-source constraint concept (zkp/prove/constraint_builder.h). A register cell becomes
// the tap of its column at its back distance, each check the next term of the current block,
// and each mux arm a block of its own under the arm's selector. Externs and the values the
// witness would choose produce nothing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "circuit-rv32im/components/values.h"
#include "core/fp.h"
#include "zkp/verify/taps.h"

namespace ornix::circuit::rv32im_v2::components {

template <class C>
class ConstraintMode {
 public:
  using Val = typename C::Val;
  using Mix = typename C::Mix;
  static constexpr bool kWitness = false;

  explicit ConstraintMode(C& c, size_t data_group = kRegisterGroupData)
      : c_(c), group_(data_group), block_(c.mix_start()) {}
  // Continues the chain `start` of an earlier run (the accumulation step after the Top step).
  ConstraintMode(C& c, size_t data_group, Mix start) : c_(c), group_(data_group), block_(std::move(start)) {}

  Val konst(uint32_t v) { return c_.konst(v); }
  Fp hint(const Val&) const { return Fp(); }

  Val cell(uint16_t column, uint64_t back) { return c_.tap(group_, column, back); }
  Val nondet(uint16_t column, Fp) { return cell(column, 0); }
  // The global cells are the circuit's outputs.
  Val global(uint16_t column) { return c_.output(column); }
  Val global_nondet(uint16_t column, Fp) { return global(column); }
  void eqz(const Val& v, const char*) {
    block_ = c_.constrain(block_, v);
    ++terms_;
  }
  void eqz_ext(const ExtLanes<Val>& v, const char*) {
    block_ = c_.constrain_ext(block_, v);
    ++terms_;
  }

  // Runs `body` in a new block and adds that block to the current one under `selector`. A
  // block without terms adds nothing (it spans no position).
  template <class Body>
  void block(const Val& selector, Body&& body) {
    Mix outer = block_;
    const size_t before = terms_;
    block_ = c_.mix_start();
    std::forward<Body>(body)();
    block_ = terms_ == before ? std::move(outer) : c_.mix_if(outer, selector, block_);
  }

  // Whole extension values, where the context keeps them (ext_whole of values.h).
  ExtLanes<Val> ext_whole(const ExtLanes<Val>& lanes)
    requires requires(C& c) { c.ext_whole(lanes); }
  {
    return c_.ext_whole(lanes);
  }
  ExtLanes<Val> ext_konst(const std::array<uint32_t, 4>& k)
    requires requires(C& c) { c.ext_konst(k); }
  {
    return c_.ext_konst(k);
  }

  void lookup_count(uint32_t, const Val&, const Val&) {}
  void check_message(const Val&, const char*) {}
  std::array<Fp, 5> memory_txn(Fp) { return {}; }
  void memory_hook(const Val&, const Val&, const Val&, const Val&, const Val&) {}
  Fp cycle_table_count(const Val&) { return Fp(); }
  std::array<Fp, 16> big_int_bytes() { return {}; }
  Fp is_first_cycle() { return Fp(); }
  std::array<Fp, 2> major_minor() { return {}; }
  Fp lookup_read(uint32_t, Fp) { return Fp(); }
  std::array<Fp, 4> divide(Fp, Fp, Fp, Fp, Fp) { return {}; }
  Fp peek_txn_word() { return Fp(); }
  Fp host_write() { return Fp(); }
  std::array<Fp, 2> paging_info() { return {}; }
  void log(const char*, std::initializer_list<Val>) {}

  // The sum of all terms emitted so far.
  Mix result() const { return block_; }
  C& context() { return c_; }

 private:
  C& c_;
  size_t group_;
  Mix block_;
  size_t terms_ = 0;  // terms emitted so far
};

}  // namespace ornix::circuit::rv32im_v2::components
