#include "zkp/prove/check_program.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "common/fatal.h"

namespace ornix {
namespace {

using check_kernel::Instr;
using Tape = CheckTape;

constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
// How far group_runs looks for an instruction of the kind placed last (32 measured best of
// 1, 8, 32 and 128: 11 % off RV32IM, 19 % off Keccak, 6 % off recursion against 1).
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

// The nodes of `order` regrouped so that instructions of one kind follow each other (the
// kernels run such a run as one loop, and the dispatch is predicted): the next node is the
// first ready one, within the next kGroupWindow unplaced ones, of the kind placed last, or
// else the first unplaced one (always ready: its operands come before it in `order`).
std::vector<uint32_t> group_runs(const std::vector<Tape::Node>& nodes, const std::vector<uint32_t>& order) {
  std::vector<bool> done(nodes.size(), false);
  std::vector<bool> taken(order.size(), false);
  std::vector<uint32_t> out;
  out.reserve(order.size());
  uint32_t ops[5];
  auto ready = [&](uint32_t id) {
    const size_t k = operands(nodes[id], ops);
    for (size_t j = 0; j < k; ++j)
      if (!done[ops[j]]) return false;
    return true;
  };
  size_t head = 0;
  int last_kind = -1;
  while (out.size() < order.size()) {
    while (taken[head]) ++head;
    size_t pick = head;
    size_t seen = 0;
    for (size_t q = head; q < order.size() && seen < kGroupWindow; ++q) {
      if (taken[q]) continue;
      ++seen;
      if (int(nodes[order[q]].kind) == last_kind && ready(order[q])) {
        pick = q;
        break;
      }
    }
    taken[pick] = true;
    done[order[pick]] = true;
    out.push_back(order[pick]);
    const Tape::Kind kind = nodes[order[pick]].kind;
    if (kind != Tape::kConst && kind != Tape::kGlobal) last_kind = int(kind);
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

  // The nodes the sum needs, and the last reader of each.
  std::vector<bool> needed(count, false);
  needed[tape.result()] = true;
  uint32_t ops[5];
  for (uint32_t i = count; i-- > 0;) {
    if (!needed[i]) continue;
    const size_t k = operands(nodes[i], ops);
    for (size_t j = 0; j < k; ++j) needed[ops[j]] = true;
  }
  // Each value placed just before its first reader: the sums in recording order, each after
  // the values it needs that are not placed yet. Positions in this order are what the
  // liveness below counts.
  std::vector<uint32_t> order;
  {
    std::vector<bool> placed(count, false);
    std::vector<std::pair<uint32_t, bool>> stack;
    for (uint32_t root = 0; root < count; ++root) {
      if (!needed[root] || !is_ext(nodes[root].kind)) continue;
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
        const size_t k = operands(nodes[id], ops);
        for (size_t j = k; j-- > 0;)
          if (!placed[ops[j]]) stack.push_back({ops[j], false});
      }
    }
  }
  order = group_runs(nodes, order);
  std::vector<uint32_t> last(count, 0);
  for (uint32_t pos = 0; pos < order.size(); ++pos) {
    const size_t k = operands(nodes[order[pos]], ops);
    for (size_t j = 0; j < k; ++j) last[ops[j]] = pos;
  }
  last[tape.result()] = kNever;

  // Slots in that order: operands read for the last time are freed before the result is
  // placed, so a sum grows in place. Constants and globals, written once per run, come
  // first and keep theirs.
  SlotPool fp, ext;
  std::vector<uint32_t> slot(count, 0);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> column_index;
  std::map<uint32_t, uint32_t> matrix_index;
  std::vector<uint8_t> ext_operand_mask;  // per instruction: bit j set where field j (dst, a..e) is ext
  auto matrix = [&](uint32_t power) {
    auto [it, fresh] = matrix_index.try_emplace(power, uint32_t(matrix_powers_.size()));
    if (fresh) matrix_powers_.push_back(power);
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
    if (n.kind == Tape::kConst || n.kind == Tape::kGlobal) continue;
    const size_t k = operands(n, ops);
    for (size_t j = 0; j < k; ++j) {
      bool repeated = false;
      for (size_t q = 0; q < j; ++q) repeated |= ops[q] == ops[j];
      const Tape::Kind kind = nodes[ops[j]].kind;
      if (repeated || kind == Tape::kConst || kind == Tape::kGlobal) continue;
      if (last[ops[j]] != pos) continue;
      (is_ext(kind) ? ext : fp).give(slot[ops[j]]);
    }
    slot[i] = (is_ext(n.kind) ? ext : fp).take();
    Instr in{};
    in.dst = slot[i];
    uint8_t mask = 0;
    switch (n.kind) {
      case Tape::kTap: {
        auto [it, fresh] = column_index.try_emplace({n.a, n.b}, uint32_t(columns_.size()));
        if (fresh) columns_.push_back({n.a, n.b});
        in.op = check_kernel::kTap, in.a = it->second, in.b = 4 * n.c;
        break;
      }
      case Tape::kAdd:
      case Tape::kSub:
      case Tape::kMul:
        in.op = n.kind == Tape::kAdd ? check_kernel::kAdd : n.kind == Tape::kSub ? check_kernel::kSub : check_kernel::kMul;
        in.a = slot[n.a], in.b = slot[n.b];
        break;
      case Tape::kStart:
        in.op = check_kernel::kZero, mask = 0b1;
        break;
      case Tape::kTerm:
        in.op = check_kernel::kTerm, in.a = slot[n.a], in.b = slot[n.b], in.p = n.power, mask = 0b11;
        power_count_ = std::max(power_count_, n.power + 1);
        ++terms_;
        break;
      case Tape::kTermExt:
        in.op = check_kernel::kTermExt, in.a = slot[n.a], in.b = slot[n.b], in.c = slot[n.c], in.d = slot[n.d];
        in.e = slot[n.e], in.p = matrix(n.power), mask = 0b11;
        ++terms_;
        break;
      case Tape::kCond:
        in.op = check_kernel::kCond, in.a = slot[n.a], in.b = slot[n.b], in.c = slot[n.c], in.p = matrix(n.power);
        mask = 0b1011;
        break;
      default:
        fatal("check tape node of unknown kind");
    }
    body_.push_back(in);
    ext_operand_mask.push_back(mask);
  }

  // Slot numbers to word offsets: base-field values first, then extension values.
  const uint32_t ext_base = fp.count() * uint32_t(kRows);
  auto place = [&](uint32_t s, bool is_ext_slot) { return is_ext_slot ? ext_base + s * 4 * uint32_t(kRows) : s * uint32_t(kRows); };
  for (SplatSource& s : splats_) s.dst = place(s.dst, false);
  for (size_t i = 0; i < body_.size(); ++i) {
    Instr& in = body_[i];
    const uint8_t mask = ext_operand_mask[i];
    in.dst = place(in.dst, mask & 1);
    if (in.op == check_kernel::kTap) continue;
    in.a = place(in.a, mask & 2);
    in.b = place(in.b, mask & 4);
    in.c = place(in.c, mask & 8);
    in.d = place(in.d, false);
    in.e = place(in.e, false);
  }
  result_ = place(slot[tape.result()], true);
  scratch_words_ = size_t(ext_base) + size_t(ext.count()) * 4 * kRows;
}

void CheckProgram::eval(const Fp* const* groups, size_t domain, const Fp* outputs, const Fp* mix,
                        const FpExt& poly_mix, const std::array<Fp, 4>& inv_zeroed, Fp* dst,
                        CheckKernel kernel) const {
  if (domain % kRows != 0 || (domain & (domain - 1)) != 0)
    fatal("check domain of " + std::to_string(domain) + " rows is not a power-of-two multiple of the tile");

  // The powers of the mixing challenge, and the multiplication matrices of those that scale
  // an extension value.
  std::vector<FpExt> pows(std::max<size_t>(power_count_, 1));
  for (uint32_t p : matrix_powers_) pows.resize(std::max<size_t>(pows.size(), size_t(p) + 1));
  pows[0] = FpExt::one();
  for (size_t i = 1; i < pows.size(); ++i) pows[i] = pows[i - 1] * poly_mix;
  std::vector<uint32_t> power_words(4 * pows.size());
  for (size_t i = 0; i < pows.size(); ++i)
    for (size_t k = 0; k < 4; ++k) power_words[4 * i + k] = pows[i][k].raw();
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
  base.powers = power_words.data();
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
