#include "zkp/prove/constraint_builder.h"

namespace ornix {

namespace {

bool is_constant(StepOp op) { return op == StepOp::PushConst || op == StepOp::PushConstExt; }
bool is_fp(StepOp op) { return static_cast<uint32_t>(op) <= static_cast<uint32_t>(StepOp::Mul); }

}  // namespace

StepProgram StepRecorder::finish(uint64_t result) {
  // The entries that a constraint or a condition reads, directly or through other entries. A
  // value that none needs (a constant that a zero lane made unneeded, a lane of a product
  // that only a whole value's other lanes use, a value a component computes for the witness
  // alone) is left out.
  std::vector<bool> read(fp_count_, false);
  {
    uint64_t fp = fp_count_;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
      const Step& s = *it;
      switch (StepOp(s.op)) {
        case StepOp::MixConstraint:
        case StepOp::MixConditional:
          read[s.b] = true;
          break;
        case StepOp::MixStart:
          break;
        default:
          --fp;
          if (read[fp] && (StepOp(s.op) == StepOp::Add || StepOp(s.op) == StepOp::Sub || StepOp(s.op) == StepOp::Mul))
            read[s.a] = read[s.b] = true;
          break;
      }
    }
  }
  constexpr uint64_t kDropped = ~uint64_t{0};
  std::vector<uint64_t> fp_at(fp_count_, kDropped), mix_at(mix_count_);
  std::vector<Step> consts, starts, rest;
  uint64_t fp = 0, mix = 0;
  // The constants 0 and 1 lead, then the others in the order of their first use.
  for (uint32_t v : {0u, 1u}) {
    auto it = consts_.find(v);
    if (it != consts_.end() && read[it->second]) {
      fp_at[it->second] = consts.size();
      consts.push_back(Step{static_cast<uint32_t>(StepOp::PushConst), v, 0, 0, 0});
    }
  }
  for (const Step& s : steps_) {
    const StepOp op = StepOp(s.op);
    if (is_constant(op)) {
      if (read[fp] && fp_at[fp] == kDropped) {
        fp_at[fp] = consts.size();
        consts.push_back(s);
      }
      ++fp;
    } else if (op == StepOp::MixStart) {
      mix_at[mix++] = starts.size();
      starts.push_back(s);
    } else if (is_fp(op)) {
      if (read[fp]) rest.push_back(s);
      ++fp;
    } else {
      rest.push_back(s);
      ++mix;
    }
  }
  // The other entries follow the constants and the chain starts, in recorded order.
  uint64_t next_fp = consts.size(), next_mix = starts.size();
  fp = mix = 0;
  for (const Step& s : steps_) {
    const StepOp op = StepOp(s.op);
    if (is_constant(op)) {
      ++fp;
    } else if (op == StepOp::MixStart) {
      ++mix;
    } else if (is_fp(op)) {
      if (read[fp]) fp_at[fp] = next_fp++;
      ++fp;
    } else {
      mix_at[mix++] = next_mix++;
    }
  }
  auto fp_of = [&](uint64_t i) {
    if (fp_at[i] == kDropped) fatal("a step reads a dropped entry");
    return fp_at[i];
  };
  std::vector<Step> out = std::move(consts);
  out.insert(out.end(), starts.begin(), starts.end());
  for (Step s : rest) {
    switch (StepOp(s.op)) {
      case StepOp::Add:
      case StepOp::Sub:
      case StepOp::Mul:
        s.a = fp_of(s.a), s.b = fp_of(s.b);
        break;
      case StepOp::MixConstraint:
        s.a = mix_at[s.a], s.b = fp_of(s.b);
        break;
      case StepOp::MixConditional:
        s.a = mix_at[s.a], s.b = fp_of(s.b), s.c = mix_at[s.c];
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
