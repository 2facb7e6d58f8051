#include "circuit-recursion/gen/programs.h"

#include <functional>
#include <optional>

#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/published_claim.h"
#include "circuit-recursion/gen/seal_check.h"
#include "circuit-recursion/gen/work_cells.h"

namespace ornix::recursion::gen {
namespace {

using Val = RecVal;

// A succinct receipt's seal as SEAL() queues it: the seal checked for po2 18, then the
// inclusion proof (index, 8 siblings) folded from the seal's code root.
struct InnerSeal {
  std::vector<Val> outputs;
  RecDig root;  // the control root the inclusion proof leads to
};

InnerSeal read_seal(Recorder& r) {
  const auto facts = check_seal(r, recursion_circuit_def(), kRecursionPo2);
  const Val index = r.read_elems(1)[0];
  const std::vector<RecDig> siblings = r.read_digests(8);
  const std::vector<Val> bits = r.small_bits(index, 8);
  RecDig cur = facts.code_root;
  for (size_t k = 0; k < 8; ++k) {
    auto [left, right] = r.swap(bits[k], cur, siblings[k]);
    cur = r.hash_pair(left, right);
  }
  // The seal's program must have published the same root.
  for (size_t k = 0; k < 8; ++k) r.eq(facts.outputs[2 * k], r.word(cur, k));
  return InnerSeal{facts.outputs, cur};
}

void eq_root(Recorder& r, const RecDig& d, std::span<const Val> root) {
  for (size_t k = 0; k < 8; ++k) r.eq(r.word(d, k), root[k]);
}

DigestCells published_claim(Recorder& r, const InnerSeal& s) {
  return digest_from_halves(r, std::span<const Val>(s.outputs).subspan(16, 16));
}

void eq_digest_cells(Recorder& r, const DigestCells& a, const DigestCells& b) {
  for (size_t k = 0; k < 8; ++k) r.eq(a[k], b[k]);
}

// A receipt with its claim words (and its work's words for a work receipt): the seal under
// `root`, the digest of the claim (or of the work claim) against the one the seal published.
struct InnerReceipt {
  ClaimCells claim;
  DigestCells pre, post;
  std::optional<WorkCells> work;
};

InnerReceipt read_receipt(Recorder& r, std::span<const Val> root, bool with_work,
                          const DigestCells* known_pre = nullptr) {
  const InnerSeal s = read_seal(r);
  eq_root(r, s.root, root);
  InnerReceipt out{claim_cells(r, r.read_elems(kClaimWordCount)), {}, {}, {}};
  if (with_work) out.work = work_cells(r.read_elems(kWorkWordCount));
  const ClaimCells& c = out.claim;
  out.pre = known_pre ? *known_pre : system_state_digest(r, c.pre_root, c.pre_pc);
  out.post = system_state_digest(r, c.post_root, c.post_pc);
  DigestCells claim = receipt_claim_digest(r, c.input, out.pre, out.post, c.output, c.sys_exit, c.user_exit);
  if (out.work) claim = work_claim_digest(r, claim, work_digest(r, *out.work));
  eq_digest_cells(r, claim, published_claim(r, s));
  return out;
}

// The assumption an assumption seal proves: its claim under its root, or under the zero root
// (standing for `root`) when the flag is set.
DigestCells read_assumption(Recorder& r, std::span<const Val> root) {
  const InnerSeal s = read_seal(r);
  const Val flag = r.read_elems(1)[0];
  r.eq(r.mul(flag, flag), flag);
  DigestCells control_root;
  for (size_t k = 0; k < 8; ++k) {
    const Val w = r.word(s.root, k);
    r.eq(r.mul(flag, r.sub(w, root[k])), r.konst(FpExt()));
    control_root[k] = canonical_halves(r, r.mul(r.sub(r.konst(FpExt::one()), flag), w));
  }
  const DigestCells downs[] = {published_claim(r, s), control_root};
  return tagged_struct(r, "ornix.Assumption", downs, {});
}

bool reads_work(WorkMode mode) { return mode != WorkMode::kNone; }

// The work a program publishes: the given one for a work-carrying result, none otherwise.
const WorkCells* published_work(WorkMode mode, const std::optional<WorkCells>& work) {
  return mode == WorkMode::kCarried ? &*work : nullptr;
}

// identity and unwrap_wkpr: the receipt's claim, as it stands.
Result<RecursionProgram> pass_claim_program(WorkMode mode) {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt a = read_receipt(r, root, reads_work(mode));
  const ClaimCells& c = a.claim;
  return publish_claim(r, root, c.words,
                       receipt_claim_digest(r, c.input, a.pre, a.post, c.output, c.sys_exit, c.user_exit), nullptr);
}

}  // namespace

Result<RecursionProgram> identity_program() { return pass_claim_program(WorkMode::kNone); }

Result<RecursionProgram> unwrap_wkpr_program() { return pass_claim_program(WorkMode::kUnwrapped); }

Result<RecursionProgram> join_program(WorkMode mode) {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt a = read_receipt(r, root, reads_work(mode));
  const InnerReceipt bb = read_receipt(r, root, reads_work(mode), &a.post);
  const ClaimCells &ca = a.claim, &cb = bb.claim;
  // a ends in a split with no output, at the state where b begins.
  r.eq(ca.sys_exit, r.konst(FpExt(Fp(2))));
  for (size_t i = 58; i < kClaimWordCount; ++i) r.eq(ca.words[i], r.konst(FpExt()));
  for (size_t i = 0; i < 20; ++i) r.eq(ca.words[36 + i], cb.words[16 + i]);
  std::vector<Val> words(ca.words.begin(), ca.words.begin() + 36);
  words.insert(words.end(), cb.words.begin() + 36, cb.words.end());
  // The unwrapping join checks the nonce ranges too, and drops the joined work.
  std::optional<WorkCells> work;
  if (reads_work(mode)) work = join_work(r, *a.work, *bb.work);
  return publish_claim(r, root, words,
                       receipt_claim_digest(r, ca.input, a.pre, bb.post, cb.output, cb.sys_exit, cb.user_exit),
                       published_work(mode, work));
}

Result<RecursionProgram> resolve_program(WorkMode mode) {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt cond = read_receipt(r, root, reads_work(mode));
  const DigestCells head = read_assumption(r, root);
  const DigestCells remaining = digest_from_halves(r, r.read_elems(16));
  const DigestCells journal = digest_from_halves(r, r.read_elems(16));
  const DigestCells list[] = {head, remaining};
  const DigestCells with_head[] = {journal, tagged_struct(r, "ornix.Assumptions", list, {})};
  eq_digest_cells(r, tagged_struct(r, "ornix.Output", with_head, {}), cond.claim.output);
  const DigestCells without_head[] = {journal, remaining};
  const DigestCells output = tagged_struct(r, "ornix.Output", without_head, {});
  const ClaimCells& c = cond.claim;
  std::vector<Val> words(c.words.begin(), c.words.begin() + 58);
  const std::vector<Val> out_halves = halves_of(r, output);
  words.insert(words.end(), out_halves.begin(), out_halves.end());
  return publish_claim(r, root, words,
                       receipt_claim_digest(r, c.input, cond.pre, cond.post, output, c.sys_exit, c.user_exit),
                       published_work(mode, cond.work));
}

Result<RecursionProgram> union_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const DigestCells first = read_assumption(r, root);
  const DigestCells second = read_assumption(r, root);
  const DigestCells downs[] = {first, second};
  const RecDig root_block = r.digest_of(root);
  const Cell claim_block = digest_block(r, tagged_struct(r, "ornix.UnionClaim", downs, {}));
  return r.builder().finish(root_block.base, claim_block);
}

Result<std::vector<NamedProgram>> generate_programs() {
  using Maker = std::function<Result<RecursionProgram>()>;
  std::vector<std::pair<std::string, Maker>> makers = {
      {"identity.zkr", identity_program},
      {"join.zkr", [] { return join_program(WorkMode::kNone); }},
      {"join_wkpr.zkr", [] { return join_program(WorkMode::kCarried); }},
      {"join_unwrap_wkpr.zkr", [] { return join_program(WorkMode::kUnwrapped); }},
  };
  // The archive's order: the lifts by rising po2, the plain ones first, after the joins.
  for (bool work : {false, true})
    for (size_t po2 = kLiftMinPo2; po2 <= kLiftMaxPo2; ++po2)
      makers.emplace_back(lift_entry_name(po2, work), [po2, work] { return lift_program(po2, work); });
  makers.insert(makers.end(), {
                                  {"resolve.zkr", [] { return resolve_program(WorkMode::kNone); }},
                                  {"resolve_wkpr.zkr", [] { return resolve_program(WorkMode::kCarried); }},
                                  {"resolve_unwrap_wkpr.zkr", [] { return resolve_program(WorkMode::kUnwrapped); }},
                                  {"test_recursion_circuit.zkr", test_circuit_program},
                                  {"union.zkr", union_program},
                                  {"unwrap_wkpr.zkr", unwrap_wkpr_program},
                              });
  std::vector<NamedProgram> out;
  for (const auto& [name, make] : makers) {
    auto p = make();
    if (!p.ok()) {
      Error e = p.error();
      return std::move(e).with_context("generating " + name);
    }
    out.push_back({name, std::move(*p)});
  }
  return out;
}

std::string lift_entry_name(size_t po2, bool work) {
  return std::string(work ? "lift_rv32im_v2_wkpr_" : "lift_rv32im_v2_") + std::to_string(po2) + ".zkr";
}

}  // namespace ornix::recursion::gen
