#include "circuit-recursion/gen/programs.h"

#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/gen/seal_check.h"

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

// A receipt with its claim words: the seal under `root`, the claim's digest against the one
// the seal published.
struct InnerReceipt {
  ClaimCells claim;
  DigestCells pre, post;
};

InnerReceipt read_receipt(Recorder& r, std::span<const Val> root, const DigestCells* known_pre = nullptr) {
  const InnerSeal s = read_seal(r);
  eq_root(r, s.root, root);
  InnerReceipt out{claim_cells(r, r.read_elems(kClaimWordCount)), {}, {}};
  const ClaimCells& c = out.claim;
  out.pre = known_pre ? *known_pre : system_state_digest(r, c.pre_root, c.pre_pc);
  out.post = system_state_digest(r, c.post_root, c.post_pc);
  eq_digest_cells(r, receipt_claim_digest(r, c.input, out.pre, out.post, c.output, c.sys_exit, c.user_exit),
                  published_claim(r, s));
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

void output_words(Recorder& r, std::span<const Val> words) {
  for (const Val& w : words) r.builder().output(r.cell(w));
}

Result<RecursionProgram> finish(Recorder& r, std::span<const Val> root, const DigestCells& claim) {
  const RecDig root_block = r.digest_of(root);
  const Cell claim_block = digest_block(r, claim);
  return r.builder().finish(root_block.base, claim_block);
}

}  // namespace

Result<RecursionProgram> identity_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt a = read_receipt(r, root);
  output_words(r, a.claim.words);
  const ClaimCells& c = a.claim;
  return finish(r, root, receipt_claim_digest(r, c.input, a.pre, a.post, c.output, c.sys_exit, c.user_exit));
}

Result<RecursionProgram> join_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt a = read_receipt(r, root);
  const InnerReceipt bb = read_receipt(r, root, &a.post);
  const ClaimCells &ca = a.claim, &cb = bb.claim;
  // a ends in a split with no output, at the state where b begins.
  r.eq(ca.sys_exit, r.konst(FpExt(Fp(2))));
  for (size_t i = 58; i < kClaimWordCount; ++i) r.eq(ca.words[i], r.konst(FpExt()));
  for (size_t i = 0; i < 20; ++i) r.eq(ca.words[36 + i], cb.words[16 + i]);
  std::vector<Val> words(ca.words.begin(), ca.words.begin() + 36);
  words.insert(words.end(), cb.words.begin() + 36, cb.words.end());
  output_words(r, words);
  return finish(r, root, receipt_claim_digest(r, ca.input, a.pre, bb.post, cb.output, cb.sys_exit, cb.user_exit));
}

Result<RecursionProgram> resolve_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const InnerReceipt cond = read_receipt(r, root);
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
  output_words(r, words);
  return finish(r, root, receipt_claim_digest(r, c.input, cond.pre, cond.post, output, c.sys_exit, c.user_exit));
}

Result<RecursionProgram> union_program() {
  ProgramBuilder b;
  Recorder r(b);
  const std::vector<Val> root = r.read_integers(8);
  const DigestCells first = read_assumption(r, root);
  const DigestCells second = read_assumption(r, root);
  const DigestCells downs[] = {first, second};
  return finish(r, root, tagged_struct(r, "ornix.UnionClaim", downs, {}));
}

Result<std::vector<NamedProgram>> generate_programs() {
  std::vector<NamedProgram> out;
  const std::pair<const char*, Result<RecursionProgram> (*)()> makers[] = {
      {"identity.zkr", identity_program},
      {"join.zkr", join_program},
      {"resolve.zkr", resolve_program},
      {"union.zkr", union_program},
  };
  for (const auto& [name, make] : makers) {
    auto p = make();
    if (!p.ok()) {
      Error e = p.error();
      return std::move(e).with_context(std::string("generating ") + name);
    }
    out.push_back({name, std::move(*p)});
    // The archive's order: the lifts by rising po2 after join.
    if (std::string(name) == "join.zkr") {
      for (size_t po2 = kLiftMinPo2; po2 <= kLiftMaxPo2; ++po2) {
        const std::string lift = "lift_rv32im_v2_" + std::to_string(po2) + ".zkr";
        auto l = lift_program(po2);
        if (!l.ok()) {
          Error e = l.error();
          return std::move(e).with_context("generating " + lift);
        }
        out.push_back({lift, std::move(*l)});
      }
    }
  }
  return out;
}

}  // namespace ornix::recursion::gen
