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
// and returns the sum of all its constraints. A context may also offer ext_whole(lanes) and
// ext_konst(c) (the recording context below does): extension values kept whole rather than
// lane by lane, which the circuits' extension helpers use where they exist.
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

#include "common/fatal.h"
#include "zkp/prove/tap_table_builder.h"
#include "zkp/verify/step_program.h"

namespace ornix {

// Appends steps and numbers their results: ops 0-6 in fp_vars, ops 7-9 in mix_vars. Every
// step is made once: an operation on the same operands as an earlier one is that earlier step,
// so equal subexpressions, the one chain start and the equal leading runs of terms of
// different blocks (chains that extend one prefix) are one. `finish` orders the program as the
// verifier reads it: the constants first (0 and 1, then the others in the order of their first
// use), then the chain
// start, then the other steps in the order they were made, leaving out every value that no
// constraint or condition needs.
class StepRecorder {
 public:
  // The index of a lane known to be zero, which no step holds: the upper lanes of an extension
  // value that is kept whole in one entry (see RecordingContext::ext_whole).
  static constexpr uint64_t kZeroLane = ~uint64_t{0};

  uint64_t fp_step(StepOp op, uint64_t a = 0, uint64_t b = 0, uint32_t value = 0) {
    if (op == StepOp::Add || op == StepOp::Sub || op == StepOp::Mul) {
      if (a == kZeroLane || b == kZeroLane) fatal("a zero lane of a whole extension value is no step operand");
      return cached(shared_, std::array<uint64_t, 4>{uint64_t(op), a, b, 0}, [&] { return append_fp(op, a, b, value); });
    }
    return append_fp(op, a, b, value);
  }
  uint64_t mix_step(StepOp op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    if (op != StepOp::MixStart && b == kZeroLane) fatal("a zero lane of a whole extension value is no constraint");
    return cached(shared_, std::array<uint64_t, 4>{uint64_t(op), a, b, c}, [&] { return append_mix(op, a, b, c); });
  }
  uint64_t push_const(uint32_t v) { return cached(consts_, v, [&] { return fp_step(StepOp::PushConst, 0, 0, v); }); }
  // The extension constant c0 + c1 x + c2 x^2 + c3 x^3 (canonical lanes).
  uint64_t push_const_ext(const std::array<uint32_t, 4>& c) {
    return cached(ext_consts_, c, [&] {
      return fp_step(StepOp::PushConstExt, uint64_t{c[1]} | uint64_t{c[2]} << 32, c[3], c[0]);
    });
  }
  // A tap is read once per view: a circuit that reads the same cell as the register of two
  // different components names each component's view, and each reads it once.
  uint64_t push_tap(uint64_t tap, uint32_t view = 0) {
    return cached(taps_, tap | uint64_t{view} << 48, [&] { return fp_step(StepOp::PushTap, tap); });
  }
  uint64_t push_global(uint64_t slice, uint64_t index) {
    return cached(globals_, slice << 32 | index, [&] { return fp_step(StepOp::PushGlobal, slice, index); });
  }

  // Whether entry idx is a zero lane or the base constant 0.
  bool zero(uint64_t idx) const {
    auto it = consts_.find(0);
    return idx == kZeroLane || (it != consts_.end() && it->second == idx);
  }

  // Numbers the steps made so far in the verifier's order; `result` is the mix_vars entry of
  // the sum of all constraints, as the recording numbered it.
  StepProgram finish(uint64_t result);

  const std::vector<Step>& steps() const { return steps_; }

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

  std::map<std::array<uint64_t, 4>, uint64_t> shared_;
  std::vector<Step> steps_;
  size_t fp_count_ = 0;
  size_t mix_count_ = 0;
  std::map<uint32_t, uint64_t> consts_;
  std::map<std::array<uint32_t, 4>, uint64_t> ext_consts_;
  std::map<uint64_t, uint64_t> taps_;
  std::map<uint64_t, uint64_t> globals_;
};

// A value of the recorded program: the fp_vars entry that will hold it, or a zero lane.
struct RecVal {
  StepRecorder* rec;
  uint64_t idx;
  bool zero_lane() const { return idx == StepRecorder::kZeroLane; }
};

inline RecVal operator+(RecVal a, RecVal b) {
  if (a.zero_lane()) return b;
  if (b.zero_lane()) return a;
  return {a.rec, a.rec->fp_step(StepOp::Add, a.idx, b.idx)};
}
inline RecVal operator-(RecVal a, RecVal b) {
  if (b.zero_lane()) return a;
  if (a.zero_lane()) return {b.rec, b.rec->fp_step(StepOp::Sub, b.rec->push_const(0), b.idx)};
  return {a.rec, a.rec->fp_step(StepOp::Sub, a.idx, b.idx)};
}
inline RecVal operator*(RecVal a, RecVal b) {
  if (a.zero_lane()) return a;
  if (b.zero_lane()) return b;
  return {a.rec, a.rec->fp_step(StepOp::Mul, a.idx, b.idx)};
}

class RecordingContext {
 public:
  using Val = RecVal;
  struct Mix {
    uint64_t idx;
  };

  RecordingContext(StepRecorder& rec, const OwnedTapTable& taps) : rec_(rec), taps_(taps) {}

  Val tap(size_t group, size_t column, size_t back, uint32_t view = 0) {
    return {&rec_, rec_.push_tap(taps_.tap_index(group, column, back), view)};
  }
  Val konst(uint32_t v) { return {&rec_, rec_.push_const(v)}; }
  Val output(size_t i) { return {&rec_, rec_.push_global(0, i)}; }
  Val mix(size_t i) { return {&rec_, rec_.push_global(1, i)}; }
  Mix mix_start() { return {rec_.mix_step(StepOp::MixStart)}; }
  Mix constrain(Mix m, Val v) { return {rec_.mix_step(StepOp::MixConstraint, m.idx, v.idx)}; }
  // The extension value l0 + l1 x + l2 x^2 + l3 x^3 as one term. A value whose upper lanes are
  // zero (a whole value, below, or a base value as an extension value) is its lane 0.
  Mix constrain_ext(Mix m, const std::array<Val, 4>& lanes) { return constrain(m, ext_value(lanes)); }
  // Extension arithmetic on whole values: the lanes packed into one entry, l0 + x (l1 + x (l2 +
  // x l3)), and kept as that entry in lane 0 and zero lanes above, so that the lane formulas of
  // a sum or a product reduce to one step each. The circuit code reaches these through its
  // extension helpers; contexts without them keep the lanes apart.
  std::array<Val, 4> ext_whole(const std::array<Val, 4>& lanes) { return {ext_value(lanes), zero(), zero(), zero()}; }
  std::array<Val, 4> ext_konst(const std::array<uint32_t, 4>& c) {
    return {Val{&rec_, rec_.push_const_ext(c)}, zero(), zero(), zero()};
  }
  Mix mix_if(Mix outer, Val cond, Mix inner) {
    return {rec_.mix_step(StepOp::MixConditional, outer.idx, cond.idx, inner.idx)};
  }

 private:
  Val zero() { return {&rec_, StepRecorder::kZeroLane}; }
  Val ext_value(const std::array<Val, 4>& l) {
    if (rec_.zero(l[1].idx) && rec_.zero(l[2].idx) && rec_.zero(l[3].idx)) return l[0];
    const Val x{&rec_, rec_.push_const_ext({0, 1, 0, 0})};
    Val v = l[3];
    for (size_t k = 3; k-- > 0;) v = v * x + l[k];
    return v;
  }

  StepRecorder& rec_;
  const OwnedTapTable& taps_;
};

}  // namespace ornix
