#include "zkp/prove/constraint_builder.h"

namespace ornix {

namespace {

bool is_constant(StepOp op) { return op == StepOp::PushConst || op == StepOp::PushConstExt; }
bool is_fp(StepOp op) { return static_cast<uint32_t>(op) <= static_cast<uint32_t>(StepOp::Mul); }

}  // namespace

StepProgram StepRecorder::finish(uint64_t result) {
  // Which entries a later step reads: a constant that none reads (one that an arithmetic rule
  // asked for but a zero lane made unneeded) is left out.
  std::vector<bool> read(fp_count_, false);
  for (const Step& s : steps_) {
    switch (StepOp(s.op)) {
      case StepOp::Add:
      case StepOp::Sub:
      case StepOp::Mul:
        read[s.a] = read[s.b] = true;
        break;
      case StepOp::MixConstraint:
      case StepOp::MixConditional:
        read[s.b] = true;
        break;
      default:
        break;
    }
  }
  constexpr uint64_t kDropped = ~uint64_t{0};
  std::vector<uint64_t> fp_at(fp_count_, kDropped), mix_at(mix_count_);
  std::vector<Step> consts, starts, rest;
  uint64_t fp = 0, mix = 0;
  for (const Step& s : steps_) {
    const StepOp op = StepOp(s.op);
    if (is_constant(op)) {
      if (read[fp]) {
        fp_at[fp] = consts.size();
        consts.push_back(s);
      }
      ++fp;
    } else if (op == StepOp::MixStart) {
      mix_at[mix++] = starts.size();
      starts.push_back(s);
    } else {
      rest.push_back(s);
      is_fp(op) ? ++fp : ++mix;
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
      fp_at[fp++] = next_fp++;
    } else {
      mix_at[mix++] = next_mix++;
    }
  }
  auto fp_of = [&](uint64_t i) {
    if (fp_at[i] == kDropped) fatal("a step reads a dropped constant");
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
