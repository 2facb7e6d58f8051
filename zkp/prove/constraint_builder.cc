#include "zkp/prove/constraint_builder.h"

#include <utility>

namespace ornix {

namespace {

bool is_constant(StepOp op) { return op == StepOp::PushConst || op == StepOp::PushConstExt; }
bool is_fp(StepOp op) { return static_cast<uint32_t>(op) <= static_cast<uint32_t>(StepOp::Mul); }

// An entry of the recording: a value (fp) or a chain (mix), by its number as recorded.
struct Entry {
  bool mix;
  uint64_t idx;
};

}  // namespace

StepProgram StepRecorder::finish(uint64_t result) {
  // Where each recorded entry's step stands in steps_.
  std::vector<size_t> fp_step_at(fp_count_), mix_step_at(mix_count_);
  {
    uint64_t fp = 0, mix = 0;
    for (size_t i = 0; i < steps_.size(); ++i) (is_fp(StepOp(steps_[i].op)) ? fp_step_at[fp++] : mix_step_at[mix++]) = i;
  }
  auto step_of = [&](Entry e) -> const Step& { return steps_[e.mix ? mix_step_at[e.idx] : fp_step_at[e.idx]]; };
  // The operands of an entry, in the order they are walked: a chain before the value it adds,
  // the outer chain before the condition before the inner chain, an operation's left operand
  // before its right.
  auto operands = [&](Entry e, Entry (&out)[3]) -> size_t {
    const Step& s = step_of(e);
    switch (StepOp(s.op)) {
      case StepOp::Add:
      case StepOp::Sub:
      case StepOp::Mul:
        out[0] = {false, s.a}, out[1] = {false, s.b};
        return 2;
      case StepOp::MixConstraint:
        out[0] = {true, s.a}, out[1] = {false, s.b};
        return 2;
      case StepOp::MixConditional:
        out[0] = {true, s.a}, out[1] = {false, s.b}, out[2] = {true, s.c};
        return 3;
      default:
        return 0;
    }
  };

  // The program's order is one walk from the result, each entry after its operands, so it is
  // fixed by the expressions alone, never by the order in which the recording made their
  // steps (which C++ leaves open for the operands of one expression). Values that the result
  // does not reach are left out.
  std::vector<Entry> order;
  std::vector<bool> seen_fp(fp_count_, false), seen_mix(mix_count_, false);
  {
    auto seen = [&](Entry e) { return e.mix ? seen_mix[e.idx] : seen_fp[e.idx]; };
    auto mark = [&](Entry e) { (e.mix ? seen_mix[e.idx] : seen_fp[e.idx]) = true; };
    struct Frame {
      Entry entry;
      size_t next = 0;
    };
    std::vector<Frame> stack{{{true, result}}};
    mark({true, result});
    while (!stack.empty()) {
      Frame& f = stack.back();
      Entry ops[3];
      const size_t n = operands(f.entry, ops);
      if (f.next < n) {
        const Entry child = ops[f.next++];
        if (!seen(child)) {
          mark(child);
          stack.push_back({child});
        }
        continue;
      }
      order.push_back(f.entry);
      stack.pop_back();
    }
  }

  // The constants lead (0 and 1, then the others in the walk's order), then the chain start,
  // then every other entry in the walk's order.
  std::vector<uint64_t> fp_at(fp_count_), mix_at(mix_count_);
  std::vector<Entry> consts, starts, rest;
  std::vector<bool> leading(fp_count_, false);
  for (uint32_t v : {0u, 1u}) {
    auto it = consts_.find(v);
    if (it == consts_.end() || !seen_fp[it->second]) continue;
    consts.push_back({false, it->second});
    leading[it->second] = true;
  }
  for (const Entry& e : order) {
    const StepOp op = StepOp(step_of(e).op);
    if (!e.mix && is_constant(op)) {
      if (!leading[e.idx]) consts.push_back(e);
    } else if (e.mix && op == StepOp::MixStart) {
      starts.push_back(e);
    } else {
      rest.push_back(e);
    }
  }
  uint64_t next_fp = 0, next_mix = 0;
  for (const std::vector<Entry>* part : {&consts, &starts, &rest})
    for (const Entry& e : *part) (e.mix ? mix_at[e.idx] : fp_at[e.idx]) = e.mix ? next_mix++ : next_fp++;

  std::vector<Step> out;
  out.reserve(order.size());
  for (const std::vector<Entry>* part : {&consts, &starts, &rest})
    for (const Entry& e : *part) {
      Step s = step_of(e);
      switch (StepOp(s.op)) {
        case StepOp::Add:
        case StepOp::Sub:
        case StepOp::Mul:
          s.a = fp_at[s.a], s.b = fp_at[s.b];
          break;
        case StepOp::MixConstraint:
          s.a = mix_at[s.a], s.b = fp_at[s.b];
          break;
        case StepOp::MixConditional:
          s.a = mix_at[s.a], s.b = fp_at[s.b], s.c = mix_at[s.c];
          break;
        default:
          break;
      }
      out.push_back(s);
    }
  steps_ = std::move(out);
  return StepProgram{steps_, next_fp, next_mix, mix_at.at(result)};
}

}  // namespace ornix
