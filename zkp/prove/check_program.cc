#include "zkp/prove/check_program.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <limits>
#include <map>
#include <memory>
#include <new>
#include <initializer_list>
#include <string>

#include "common/fatal.h"

namespace ornix {
namespace {

using check_kernel::Instr;
using Tape = CheckTape;

constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
// How far group_runs looks for an instruction of the shape placed last (32 measured best of
// 1, 8, 32 and 128: 11 % off RV32IM, 19 % off Keccak, 6 % off recursion against 1; with the
// fused sums still best of 8, 32 and 128, by 3 to 6 %).
constexpr size_t kGroupWindow = 32;


bool is_ext(Tape::Kind k) { return k == Tape::kStart || k == Tape::kTerm || k == Tape::kTermExt || k == Tape::kCond; }

// The operands of a node, at most five.
size_t operands(const Tape::Node& n, uint32_t* out) {
  switch (n.kind) {
    case Tape::kAdd:
    case Tape::kSub:
    case Tape::kMul:
    case Tape::kTerm:
      out[0] = n.a, out[1] = n.b;
      return 2;
    case Tape::kTermExt:
      out[0] = n.a, out[1] = n.b, out[2] = n.c, out[3] = n.d, out[4] = n.e;
      return 5;
    case Tape::kCond:
      out[0] = n.a, out[1] = n.b, out[2] = n.c;
      return 3;
    default:
      return 0;
  }
}

// Slots of one size, the most recently freed reused first.
class SlotPool {
 public:
  uint32_t take() {
    if (free_.empty()) return count_++;
    const uint32_t s = free_.back();
    free_.pop_back();
    return s;
  }
  void give(uint32_t s) { free_.push_back(s); }
  uint32_t count() const { return count_; }

 private:
  std::vector<uint32_t> free_;
  uint32_t count_ = 0;
};

}  // namespace

// The instruction a needed node becomes. Sums of products (Add and Sub over Mul, Add and Sub
// read once) become one kDot; a run of terms whose chain values are read once becomes one
// kTerms (an extension term as four products, one per lane); what a fused node took in is
// `absorbed` and emits nothing. Reads are the nodes the instruction reads.
struct CheckProgram::Fused {
  uint32_t op = kNoOp;
  bool absorbed = false;
  std::vector<uint32_t> reads;
  uint32_t counts[4] = {};  // kDot: products, subtracted products, values, subtracted values
  std::vector<std::pair<uint32_t, uint32_t>> constants;  // kTerms: per value its power and x^shift

  // Instructions of one shape run the kernel's loops the same number of times.
  std::array<uint32_t, 5> shape() const {
    return {op, counts[0], counts[1], counts[2], std::max<uint32_t>(counts[3], uint32_t(constants.size()))};
  }
};

std::vector<CheckProgram::Fused> CheckProgram::fuse(const std::vector<CheckTape::Node>& nodes,
                                                    const std::vector<bool>& needed,
                                                    const std::vector<uint32_t>& readers) {
  const uint32_t count = static_cast<uint32_t>(nodes.size());
  std::vector<Fused> fused(count);
  auto once = [&](uint32_t id, std::initializer_list<Tape::Kind> kinds) {
    if (readers[id] != 1) return false;
    for (Tape::Kind k : kinds)
      if (nodes[id].kind == k) return true;
    return false;
  };
  struct Leaf {
    uint32_t x, y;
    bool product, minus;
  };
  std::vector<Leaf> leaves;
  std::vector<uint32_t> taken;
  std::vector<std::pair<uint32_t, bool>> stack;
  // Operands come before their readers, so a node is seen after every node that reads it.
  for (uint32_t id = count; id-- > 0;) {
    const Tape::Node& n = nodes[id];
    Fused& f = fused[id];
    if (!needed[id] || f.absorbed) continue;
    switch (n.kind) {
      case Tape::kConst:
      case Tape::kGlobal:
        break;
      case Tape::kTap:
        f.op = check_kernel::kTap;
        break;
      case Tape::kStart:
        f.op = check_kernel::kZero;
        break;
      case Tape::kMul:
        f.op = check_kernel::kMul, f.reads = {n.a, n.b};
        break;
      case Tape::kCond:
        f.op = check_kernel::kCond, f.reads = {n.a, n.b, n.c};
        break;
      case Tape::kAdd:
      case Tape::kSub: {
        leaves.clear(), taken.clear(), stack.clear();
        stack.push_back({id, false});
        while (!stack.empty()) {
          const auto [s, minus] = stack.back();
          stack.pop_back();
          const Tape::Node& m = nodes[s];
          for (const auto& [c, neg] : {std::pair{m.a, minus}, std::pair{m.b, minus != (m.kind == Tape::kSub)}}) {
            if (once(c, {Tape::kAdd, Tape::kSub})) {
              taken.push_back(c), stack.push_back({c, neg});
            } else if (once(c, {Tape::kMul})) {
              taken.push_back(c), leaves.push_back({nodes[c].a, nodes[c].b, true, neg});
            } else {
              leaves.push_back({c, 0, false, neg});
            }
          }
        }
        bool any_product = false;
        for (const Leaf& l : leaves) any_product |= l.product;
        if (!any_product && leaves.size() < 3) {
          f.op = n.kind == Tape::kAdd ? check_kernel::kAdd : check_kernel::kSub, f.reads = {n.a, n.b};
          break;
        }
        f.op = check_kernel::kDot;
        for (uint32_t t : taken) fused[t].absorbed = true;
        for (int pass = 0; pass < 4; ++pass)
          for (const Leaf& l : leaves) {
            if (l.product != (pass < 2) || l.minus != (pass % 2 == 1)) continue;
            f.reads.push_back(l.x);
            if (l.product) f.reads.push_back(l.y);
            ++f.counts[pass];
          }
        break;
      }
      case Tape::kTerm:
      case Tape::kTermExt: {
        f.op = check_kernel::kTerms;
        f.reads.push_back(0);  // the chain's start, known at the end of the chain
        uint32_t link = id;
        for (;;) {
          const Tape::Node& t = nodes[link];
          if (t.kind == Tape::kTerm) {
            f.reads.push_back(t.b), f.constants.push_back({t.power, 0});
          } else {
            const uint32_t lanes[4] = {t.b, t.c, t.d, t.e};
            for (uint32_t k = 0; k < 4; ++k) {
              if (nodes[lanes[k]].kind == Tape::kConst && nodes[lanes[k]].word == 0) continue;
              f.reads.push_back(lanes[k]), f.constants.push_back({t.power, k});
            }
          }
          if (!once(t.a, {Tape::kTerm, Tape::kTermExt})) break;
          link = t.a;
          fused[link].absorbed = true;
        }
        f.reads[0] = nodes[link].a;
        break;
      }
      default:
        fatal("check tape node of unknown kind");
    }
  }
  return fused;
}

namespace {

// The nodes of `order` regrouped so that instructions of one kind follow each other (the
// kernels run such a run as one loop, and the dispatch is predicted): the next node is the
// first ready one, within the next kGroupWindow unplaced ones, of the kind placed last, or
// else the first unplaced one (always ready: its operands come before it in `order`).
std::vector<uint32_t> group_runs(const std::vector<CheckProgram::Fused>& fused, const std::vector<uint32_t>& order) {
  std::vector<bool> done(fused.size(), false);
  std::vector<bool> taken(order.size(), false);
  std::vector<uint32_t> out;
  out.reserve(order.size());
  auto ready = [&](uint32_t id) {
    for (uint32_t r : fused[id].reads)
      if (!done[r]) return false;
    return true;
  };
  size_t head = 0;
  std::array<uint32_t, 5> last_shape = {CheckProgram::kNoOp};
  while (out.size() < order.size()) {
    while (taken[head]) ++head;
    size_t pick = head;
    size_t seen = 0;
    for (size_t q = head; q < order.size() && seen < kGroupWindow; ++q) {
      if (taken[q]) continue;
      ++seen;
      if (fused[order[q]].shape() == last_shape && ready(order[q])) {
        pick = q;
        break;
      }
    }
    taken[pick] = true;
    done[order[pick]] = true;
    out.push_back(order[pick]);
    if (fused[order[pick]].op != CheckProgram::kNoOp) last_shape = fused[order[pick]].shape();
  }
  return out;
}

}  // namespace

std::vector<CheckKernel> available_check_kernels() {
  std::vector<CheckKernel> out = {CheckKernel::kPortable};
#if defined(__x86_64__) && defined(__GNUC__)
  if (check_kernel::have_avx2_kernel() && __builtin_cpu_supports("avx2")) out.push_back(CheckKernel::kAvx2);
  if (check_kernel::have_avx512_kernel() && __builtin_cpu_supports("avx512f")) out.push_back(CheckKernel::kAvx512);
#endif
  return out;
}

CheckKernel best_check_kernel() {
  static const CheckKernel best = available_check_kernels().back();
  return best;
}

CheckProgram::CheckProgram(const CheckTape& tape) {
  const std::vector<Tape::Node>& nodes = tape.nodes();
  const uint32_t count = static_cast<uint32_t>(nodes.size());
  if (tape.result() >= count || !is_ext(nodes[tape.result()].kind)) fatal("check tape without a constraint sum");

  // The nodes the sum needs, and how often each is read.
  std::vector<bool> needed(count, false);
  std::vector<uint32_t> readers(count, 0);
  needed[tape.result()] = true;
  uint32_t ops[5];
  for (uint32_t i = count; i-- > 0;) {
    if (!needed[i]) continue;
    const Tape::Kind kind = nodes[i].kind;
    terms_ += kind == Tape::kTerm || kind == Tape::kTermExt;
    const size_t k = operands(nodes[i], ops);
    for (size_t j = 0; j < k; ++j) needed[ops[j]] = true, ++readers[ops[j]];
  }
  std::vector<Fused> fused = fuse(nodes, needed, readers);

  // Each value placed just before its first reader: the sums in recording order, each after
  // the values it needs that are not placed yet. Positions in this order are what the
  // liveness below counts.
  std::vector<uint32_t> order;
  {
    std::vector<bool> placed(count, false);
    std::vector<std::pair<uint32_t, bool>> stack;
    for (uint32_t root = 0; root < count; ++root) {
      if (!needed[root] || fused[root].absorbed || !is_ext(nodes[root].kind)) continue;
      stack.push_back({root, false});
      while (!stack.empty()) {
        const auto [id, expanded] = stack.back();
        stack.pop_back();
        if (placed[id]) continue;
        if (expanded) {
          placed[id] = true;
          order.push_back(id);
          continue;
        }
        stack.push_back({id, true});
        const std::vector<uint32_t>& reads = fused[id].reads;
        for (size_t j = reads.size(); j-- > 0;)
          if (!placed[reads[j]]) stack.push_back({reads[j], false});
      }
    }
  }
  order = group_runs(fused, order);
  std::vector<uint32_t> last(count, 0);
  for (uint32_t pos = 0; pos < order.size(); ++pos)
    for (uint32_t r : fused[order[pos]].reads) last[r] = pos;
  last[tape.result()] = kNever;

  // Slots in that order: operands read for the last time are freed before the result is
  // placed, so a sum grows in place. Constants and globals, written once per run, come
  // first and keep theirs.
  SlotPool fp, ext;
  std::vector<uint32_t> slot(count, 0);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> column_index;
  std::map<uint32_t, uint32_t> matrix_index;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> constant_index;
  auto matrix = [&](uint32_t power) {
    auto [it, fresh] = matrix_index.try_emplace(power, uint32_t(matrix_powers_.size()));
    if (fresh) matrix_powers_.push_back(power);
    power_count_ = std::max(power_count_, power + 1);
    return it->second;
  };
  auto constant = [&](std::pair<uint32_t, uint32_t> power_shift) {
    auto [it, fresh] = constant_index.try_emplace(power_shift, uint32_t(term_constants_.size()));
    if (fresh) term_constants_.push_back(power_shift);
    power_count_ = std::max(power_count_, power_shift.first + 1);
    return it->second;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const Tape::Node& n = nodes[i];
    if (!needed[i] || (n.kind != Tape::kConst && n.kind != Tape::kGlobal)) continue;
    slot[i] = fp.take();
    splats_.push_back({slot[i], n.kind, n.kind == Tape::kConst ? n.word : n.a << 16 | n.b});
  }
  for (uint32_t pos = 0; pos < order.size(); ++pos) {
    const uint32_t i = order[pos];
    const Tape::Node& n = nodes[i];
    const Fused& f = fused[i];
    if (f.op == kNoOp) continue;
    for (size_t j = 0; j < f.reads.size(); ++j) {
      const uint32_t r = f.reads[j];
      bool repeated = false;
      for (size_t q = 0; q < j && !repeated; ++q) repeated = f.reads[q] == r;
      const Tape::Kind kind = nodes[r].kind;
      if (repeated || kind == Tape::kConst || kind == Tape::kGlobal || last[r] != pos) continue;
      (is_ext(kind) ? ext : fp).give(slot[r]);
    }
    slot[i] = (is_ext(n.kind) ? ext : fp).take();
    Instr in{};
    in.op = f.op;
    in.dst = slot[i];
    switch (f.op) {
      case check_kernel::kTap: {
        auto [it, fresh] = column_index.try_emplace({n.a, n.b}, uint32_t(columns_.size()));
        if (fresh) columns_.push_back({n.a, n.b});
        in.a = it->second, in.b = 4 * n.c;
        break;
      }
      case check_kernel::kAdd:
      case check_kernel::kSub:
      case check_kernel::kMul:
        in.a = slot[f.reads[0]], in.b = slot[f.reads[1]];
        break;
      case check_kernel::kZero:
        break;
      case check_kernel::kDot:
        in.a = uint32_t(operands_.size()), in.b = f.counts[0], in.c = f.counts[1], in.d = f.counts[2], in.e = f.counts[3];
        for (uint32_t r : f.reads) operands_.push_back(slot[r]);
        break;
      case check_kernel::kTerms:
        in.a = slot[f.reads[0]], in.b = uint32_t(operands_.size()), in.c = uint32_t(f.constants.size());
        in.d = nodes[f.reads[0]].kind == Tape::kStart;
        for (size_t j = 0; j < f.constants.size(); ++j) {
          operands_.push_back(slot[f.reads[1 + j]]);
          operands_.push_back(constant(f.constants[j]));
        }
        break;
      case check_kernel::kCond:
        in.a = slot[n.a], in.b = slot[n.b], in.c = slot[n.c], in.p = matrix(n.power);
        break;
      default:
        fatal("check tape node of unknown kind");
    }
    body_.push_back(in);
  }

  // Slot numbers to word offsets: base-field values first, then extension values.
  const uint32_t ext_base = fp.count() * uint32_t(kRows);
  auto at_fp = [&](uint32_t s) { return s * uint32_t(kRows); };
  auto at_ext = [&](uint32_t s) { return ext_base + s * 4 * uint32_t(kRows); };
  for (SplatSource& s : splats_) s.dst = at_fp(s.dst);
  for (Instr& in : body_) {
    switch (in.op) {
      case check_kernel::kTap:
        in.dst = at_fp(in.dst);
        break;
      case check_kernel::kAdd:
      case check_kernel::kSub:
      case check_kernel::kMul:
        in.dst = at_fp(in.dst), in.a = at_fp(in.a), in.b = at_fp(in.b);
        break;
      case check_kernel::kZero:
        in.dst = at_ext(in.dst);
        break;
      case check_kernel::kDot:
        in.dst = at_fp(in.dst);
        for (size_t j = in.a; j < size_t(in.a) + 2 * (in.b + in.c) + in.d + in.e; ++j) operands_[j] = at_fp(operands_[j]);
        break;
      case check_kernel::kTerms:
        in.dst = at_ext(in.dst), in.a = at_ext(in.a);
        for (size_t j = 0; j < in.c; ++j) operands_[in.b + 2 * j] = at_fp(operands_[in.b + 2 * j]);
        break;
      case check_kernel::kCond:
        in.dst = at_ext(in.dst), in.a = at_ext(in.a), in.b = at_fp(in.b), in.c = at_ext(in.c);
        break;
    }
  }
  result_ = at_ext(slot[tape.result()]);
  scratch_words_ = size_t(ext_base) + size_t(ext.count()) * 4 * kRows;
}

void CheckProgram::eval(const Fp* const* groups, size_t domain, const Fp* outputs, const Fp* mix,
                        const FpExt& poly_mix, const std::array<Fp, 4>& inv_zeroed, Fp* dst,
                        CheckKernel kernel) const {
  if (domain % kRows != 0 || (domain & (domain - 1)) != 0)
    fatal("check domain of " + std::to_string(domain) + " rows is not a power-of-two multiple of the tile");

  // The powers of the mixing challenge; the constants of the summed products (a power times
  // x^shift); the multiplication matrices of the powers that scale a selected sum.
  std::vector<FpExt> pows(std::max<uint32_t>(power_count_, 1));
  pows[0] = FpExt::one();
  for (size_t i = 1; i < pows.size(); ++i) pows[i] = pows[i - 1] * poly_mix;
  const FpExt x(Fp(0), Fp(1), Fp(0), Fp(0));
  std::vector<uint32_t> constants(4 * term_constants_.size());
  for (size_t c = 0; c < term_constants_.size(); ++c) {
    FpExt v = pows[term_constants_[c].first];
    for (uint32_t k = 0; k < term_constants_[c].second; ++k) v = v * x;
    for (size_t k = 0; k < 4; ++k) constants[4 * c + k] = v[k].raw();
  }
  std::vector<uint32_t> matrices(16 * matrix_powers_.size());
  for (size_t m = 0; m < matrix_powers_.size(); ++m) {
    const FpExt& q = pows[matrix_powers_[m]];
    for (size_t k = 0; k < 4; ++k)
      for (size_t i = 0; i < 4; ++i)
        matrices[16 * m + 4 * k + i] = (i <= k ? q[k - i] : FpExt::kNBeta * q[k + 4 - i]).raw();
  }

  std::vector<check_kernel::Splat> splats(splats_.size());
  for (size_t i = 0; i < splats_.size(); ++i) {
    const SplatSource& s = splats_[i];
    const uint32_t slice = s.word >> 16, index = s.word & 0xFFFF;
    splats[i] = {s.dst, s.kind == CheckTape::kConst ? s.word : (slice == 0 ? outputs : mix)[index].raw()};
  }
  std::vector<const uint32_t*> columns(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i)
    columns[i] = reinterpret_cast<const uint32_t*>(groups[columns_[i].group] + size_t(columns_[i].column) * domain);

  check_kernel::Args base{};
  base.splats = splats.data();
  base.splat_count = splats.size();
  base.body = body_.data();
  base.body_count = body_.size();
  base.columns = columns.data();
  base.domain = domain;
  base.operands = operands_.data();
  base.constants = constants.data();
  base.power_matrices = matrices.data();
  base.result = result_;
  for (size_t k = 0; k < 4; ++k) base.inv_zeroed[k] = inv_zeroed[k].raw();
  base.out = reinterpret_cast<uint32_t*>(dst);

  auto run = kernel == CheckKernel::kAvx512 ? check_kernel::run_avx512
             : kernel == CheckKernel::kAvx2 ? check_kernel::run_avx2
                                            : check_kernel::run_portable;
  struct AlignedFree {
    void operator()(uint32_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
  };
  using Scratch = std::unique_ptr<uint32_t[], AlignedFree>;
  const size_t words = std::max<size_t>(scratch_words_, 1);
  tbb::enumerable_thread_specific<Scratch> scratch(
      [&] { return Scratch(static_cast<uint32_t*>(::operator new[](words * sizeof(uint32_t), std::align_val_t(64)))); });
  tbb::parallel_for(tbb::blocked_range<size_t>(0, domain / kRows, 16), [&](const tbb::blocked_range<size_t>& r) {
    check_kernel::Args args = base;
    args.scratch = scratch.local().get();
    run(args, r.begin(), r.end());
  });
}

}  // namespace ornix
