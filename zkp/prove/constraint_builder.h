// One constraint source, several evaluations. A circuit writes its constraints once, as a
// template over an evaluation context C:
//
//   template <typename C> typename C::Mix constraints(C& c) const;
//
// using only these operations of C (Val values support +, - and *):
//   c.tap(group, column, back) -> Val   a trace cell `back` rows before the current one
//   c.konst(v)                 -> Val   the field element of the integer v
//   c.output(i), c.mix(i)      -> Val   the circuit's global outputs and its mix values
//   c.mix_start()              -> Mix   an empty sum of constraints
//   c.constrain(m, v)          -> Mix   m plus v at the next power of the mixing challenge
//   c.constrain_ext(m, lanes)  -> Mix   m plus the extension value l0 + l1 x + l2 x^2 + l3 x^3
//                                       (lanes: std::array<Val, 4>) at the next power, one term
//   c.mix_if(m, cond, inner)   -> Mix   m plus cond times the whole inner sum
// and returns the sum of all its constraints.
//
// The prover runs it per row of the extended domain over base-field values (constraint_eval.h),
// and the verifier's step program is recorded by running it once with the RecordingContext
// below, whose values emit steps instead of computing. Prover and verifier cannot drift.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "zkp/prove/tap_table_builder.h"
#include "zkp/verify/step_program.h"

namespace ornix {

// Appends steps and numbers their results: ops 0-6 in fp_vars, ops 7-9 in mix_vars. Constant,
// tap and global pushes are made once each and then reused. With `share_steps` set, every
// step is: an operation on the same operands as an earlier one is that earlier step, so
// equal subexpressions and equal leading runs of terms of different blocks are one.
class StepRecorder {
 public:
  explicit StepRecorder(bool share_steps = false) : share_(share_steps) {}

  uint64_t fp_step(StepOp op, uint64_t a = 0, uint64_t b = 0, uint32_t value = 0) {
    if (share_ && (op == StepOp::Add || op == StepOp::Sub || op == StepOp::Mul))
      return cached(shared_, std::array<uint64_t, 4>{uint64_t(op), a, b, 0}, [&] { return append_fp(op, a, b, value); });
    return append_fp(op, a, b, value);
  }
  uint64_t mix_step(StepOp op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    if (share_) return cached(shared_, std::array<uint64_t, 4>{uint64_t(op), a, b, c}, [&] { return append_mix(op, a, b, c); });
    return append_mix(op, a, b, c);
  }
  uint64_t push_const(uint32_t v) { return cached(consts_, v, [&] { return fp_step(StepOp::PushConst, 0, 0, v); }); }
  // The extension constant c0 + c1 x + c2 x^2 + c3 x^3 (canonical lanes).
  uint64_t push_const_ext(const std::array<uint32_t, 4>& c) {
    return cached(ext_consts_, c, [&] {
      return fp_step(StepOp::PushConstExt, uint64_t{c[1]} | uint64_t{c[2]} << 32, c[3], c[0]);
    });
  }
  uint64_t push_tap(uint64_t tap) { return cached(taps_, tap, [&] { return fp_step(StepOp::PushTap, tap); }); }
  uint64_t push_global(uint64_t slice, uint64_t index) {
    return cached(globals_, slice << 32 | index, [&] { return fp_step(StepOp::PushGlobal, slice, index); });
  }

  const std::vector<Step>& steps() const { return steps_; }
  size_t fp_count() const { return fp_count_; }
  size_t mix_count() const { return mix_count_; }

 private:
  template <typename Key, typename Make>
  uint64_t cached(std::map<Key, uint64_t>& cache, Key key, Make make) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    uint64_t idx = make();
    cache.emplace(key, idx);
    return idx;
  }

  uint64_t append_fp(StepOp op, uint64_t a, uint64_t b, uint32_t value) {
    steps_.push_back(Step{static_cast<uint32_t>(op), value, a, b, 0});
    return fp_count_++;
  }
  uint64_t append_mix(StepOp op, uint64_t a, uint64_t b, uint64_t c) {
    steps_.push_back(Step{static_cast<uint32_t>(op), 0, a, b, c});
    return mix_count_++;
  }

  bool share_;
  std::map<std::array<uint64_t, 4>, uint64_t> shared_;
  std::vector<Step> steps_;
  size_t fp_count_ = 0;
  size_t mix_count_ = 0;
  std::map<uint32_t, uint64_t> consts_;
  std::map<std::array<uint32_t, 4>, uint64_t> ext_consts_;
  std::map<uint64_t, uint64_t> taps_;
  std::map<uint64_t, uint64_t> globals_;
};

// A value of the recorded program: the fp_vars entry that will hold it.
struct RecVal {
  StepRecorder* rec;
  uint64_t idx;
};

inline RecVal operator+(RecVal a, RecVal b) { return {a.rec, a.rec->fp_step(StepOp::Add, a.idx, b.idx)}; }
inline RecVal operator-(RecVal a, RecVal b) { return {a.rec, a.rec->fp_step(StepOp::Sub, a.idx, b.idx)}; }
inline RecVal operator*(RecVal a, RecVal b) { return {a.rec, a.rec->fp_step(StepOp::Mul, a.idx, b.idx)}; }

class RecordingContext {
 public:
  using Val = RecVal;
  struct Mix {
    uint64_t idx;
  };

  RecordingContext(StepRecorder& rec, const OwnedTapTable& taps) : rec_(rec), taps_(taps) {}

  Val tap(size_t group, size_t column, size_t back) { return {&rec_, rec_.push_tap(taps_.tap_index(group, column, back))}; }
  Val konst(uint32_t v) { return {&rec_, rec_.push_const(v)}; }
  Val output(size_t i) { return {&rec_, rec_.push_global(0, i)}; }
  Val mix(size_t i) { return {&rec_, rec_.push_global(1, i)}; }
  Mix mix_start() { return {rec_.mix_step(StepOp::MixStart)}; }
  Mix constrain(Mix m, Val v) { return {rec_.mix_step(StepOp::MixConstraint, m.idx, v.idx)}; }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& lanes) {
    Val v = lanes[0];
    for (uint32_t k = 1; k < 4; ++k) {
      std::array<uint32_t, 4> xk{};
      xk[k] = 1;
      v = v + lanes[k] * Val{&rec_, rec_.push_const_ext(xk)};
    }
    return constrain(m, v);
  }
  Mix mix_if(Mix outer, Val cond, Mix inner) {
    return {rec_.mix_step(StepOp::MixConditional, outer.idx, cond.idx, inner.idx)};
  }

 private:
  StepRecorder& rec_;
  const OwnedTapTable& taps_;
};

}  // namespace ornix
