// The constraint code recorded once more, for the prover's check evaluation: a graph of
// nodes with equal nodes shared, constants folded and terms that are constant zero dropped
// (a term's power still counts), from which check_program.h compiles the tile program.
// The values are those of the recorded step program (the same sums of the same terms), so
// the prover's check values equal the verifier's evaluation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/fp.h"

namespace ornix {

class CheckTape {
 public:
  enum Kind : uint8_t { kConst, kGlobal, kTap, kAdd, kSub, kMul, kStart, kTerm, kTermExt, kCond };
  // Const: word (Montgomery). Global: a slice (0 outputs, 1 mix), b index. Tap: a group,
  // b column, c back. Add/Sub/Mul: a, b. Term: a mix, b value. TermExt: a mix, b..e the four
  // lanes. Cond: a outer mix, b selector, c inner mix. Term, TermExt and Cond add at `power`.
  struct Node {
    Kind kind;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    uint32_t power = 0;
    uint32_t word = 0;
  };

  uint32_t konst(Fp v);
  uint32_t global(uint32_t slice, uint32_t index) { return add({kGlobal, slice, index}); }
  uint32_t tap(size_t group, size_t column, size_t back) {
    return add({kTap, uint32_t(group), uint32_t(column), uint32_t(back)});
  }
  uint32_t op(Kind kind, uint32_t a, uint32_t b);
  uint32_t start() { return add({kStart}); }
  // m plus v at `power`; m itself where v is the constant zero.
  uint32_t term(uint32_t m, uint32_t v, uint32_t power);
  uint32_t term_ext(uint32_t m, const std::array<uint32_t, 4>& lanes, uint32_t power);
  uint32_t cond(uint32_t outer, uint32_t selector, uint32_t inner, uint32_t power);

  void set_result(uint32_t id) { result_ = id; }
  uint32_t result() const { return result_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  bool is_const(uint32_t id, uint32_t word) const { return nodes_[id].kind == kConst && nodes_[id].word == word; }

 private:
  struct KeyHash {
    size_t operator()(const std::array<uint32_t, 7>& k) const {
      uint64_t h = 0x9E3779B97F4A7C15ull;
      for (uint32_t x : k) h = (h ^ x) * 0x100000001B3ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  uint32_t add(const Node& n);

  std::vector<Node> nodes_;
  std::unordered_map<std::array<uint32_t, 7>, uint32_t, KeyHash> index_;
  uint32_t result_ = 0;
};

// A value of the tape: the node that computes it.
struct TapeVal {
  CheckTape* tape;
  uint32_t id;
};

inline TapeVal operator+(TapeVal a, TapeVal b) { return {a.tape, a.tape->op(CheckTape::kAdd, a.id, b.id)}; }
inline TapeVal operator-(TapeVal a, TapeVal b) { return {a.tape, a.tape->op(CheckTape::kSub, a.id, b.id)}; }
inline TapeVal operator*(TapeVal a, TapeVal b) { return {a.tape, a.tape->op(CheckTape::kMul, a.id, b.id)}; }

// The evaluation context (constraint_builder.h) that records the tape.
class TapeContext {
 public:
  using Val = TapeVal;
  struct Mix {
    uint32_t id;
    uint32_t power;  // powers of the mixing challenge used so far
  };

  explicit TapeContext(CheckTape& tape) : tape_(tape) {}

  Val tap(size_t group, size_t column, size_t back) { return {&tape_, tape_.tap(group, column, back)}; }
  Val konst(uint32_t v) { return {&tape_, tape_.konst(Fp(v))}; }
  Val output(size_t i) { return {&tape_, tape_.global(0, uint32_t(i))}; }
  Val mix(size_t i) { return {&tape_, tape_.global(1, uint32_t(i))}; }
  Mix mix_start() { return {tape_.start(), 0}; }
  Mix constrain(Mix m, Val v) { return {tape_.term(m.id, v.id, m.power), m.power + 1}; }
  Mix constrain_ext(Mix m, const std::array<Val, 4>& l) {
    return {tape_.term_ext(m.id, {l[0].id, l[1].id, l[2].id, l[3].id}, m.power), m.power + 1};
  }
  Mix mix_if(Mix outer, Val cond, Mix inner) {
    return {tape_.cond(outer.id, cond.id, inner.id, outer.power), outer.power + inner.power};
  }

 private:
  CheckTape& tape_;
};

}  // namespace ornix
