#include "zkvm/recursion/recursion_drivers.h"

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/conditional_claim.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"

namespace ornix {
namespace {

constexpr const char* kPoseidon2 = "poseidon2";

struct Loaded {
  recursion::RecursionProver prover;
  Digest control_id;
};

Result<Loaded> load(const RecursionPrograms& programs, std::string_view name, const char* hashfn) {
  ORNIX_ASSIGN_OR_RETURN(auto loaded, recursion::load_zkr_program(*programs.archive, name, hashfn));
  return Loaded{recursion::RecursionProver(std::move(loaded.first), hashfn), loaded.second};
}

template <typename C>
Status verify(const RecursionPrograms& programs, const SuccinctReceipt<C>& r, const Digest& claim_digest,
              const char* what) {
  ORNIX_ASSIGN_OR_RETURN(VerifierContext ctx, programs.verifier_context());
  auto ok = verify_succinct_integrity(seal_ref(r, claim_digest), ctx);
  if (!ok.ok()) return ok.error().to_error().with_context(what);
  return {};
}

template <typename C>
Result<SuccinctReceipt<C>> assemble(const RecursionPrograms& programs, const Loaded& l, recursion::RecursionOutput out,
                                    MaybePruned<C> claim) {
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  return succinct_receipt_from_recursion(std::move(out), l.control_id, std::move(claim), kPoseidon2,
                                         programs.control_ids, root);
}

Digest assumption_digest(const Digest& claim, const Digest& control_root) {
  return digest_of(Assumption{claim, control_root});
}

}  // namespace

Result<SuccinctReceipt<ReceiptClaim>> lift(const RecursionPrograms& programs, const SegmentReceipt& segment) {
  if (segment.hashfn != kPoseidon2)
    return Error("recursion programs only supports poseidon2 hashfn; received " + segment.hashfn);
  if (!hash_suite_from_name(segment.hashfn)) return Error("unsupported hash function: " + segment.hashfn);
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  const std::span<const uint32_t> seal = segment.seal;
  if (seal.empty()) return Error("segment receipt has an empty seal");
  if (seal[0] != 2) return Error("seal version mismatch");
  constexpr size_t kGlobals = 90;
  if (seal.size() < kGlobals + 2) return VerificationError::invalid_receipt_format().to_error();
  for (size_t i = 1; i <= kGlobals; ++i)
    if (seal[i] >= Fp::kP) return VerificationError::invalid_receipt_format().to_error();
  const uint32_t po2 = seal[kGlobals + 1];
  if (po2 < 14 || po2 > 24) return Error("No rv32im verifier available for po2=" + std::to_string(po2));
  ORNIX_ASSIGN_OR_RETURN(Loaded l, load(programs, "lift_rv32im_v2_" + std::to_string(po2) + ".zkr", kPoseidon2));
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  l.prover.add_words(seal.subspan(1));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim merged, merge_run_claim(decoded, segment.claim));
  const Digest claim_digest = digest_of(merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify lift"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const RecursionPrograms& programs,
                                                            const CompositeReceipt& composite) {
  if (composite.segments.empty()) return Error("malformed composite receipt has no continuation segment receipts");
  ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> acc, lift(programs, composite.segments[0]));
  for (size_t i = 1; i < composite.segments.size(); ++i) {
    ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> next, lift(programs, composite.segments[i]));
    ORNIX_ASSIGN_OR_RETURN(acc, join(programs, acc, next));
  }
  for (const InnerReceipt<Unknown>& assumption : composite.assumption_receipts) {
    Result<SuccinctReceipt<Unknown>> proof = visit_kind(
        [&](const auto& r) -> Result<SuccinctReceipt<Unknown>> {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, SuccinctReceipt<Unknown>>) {
            return r;
          } else if constexpr (std::is_same_v<R, CompositeReceipt>) {
            ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> inner, composite_to_succinct(programs, r));
            return into_unknown(std::move(inner));
          } else if constexpr (std::is_same_v<R, Groth16Receipt<Unknown>>) {
            return Error("compressing composite receipts with Groth16 receipt assumptions is not supported");
          } else {
            return Error("compressing composite receipts with fake receipt assumptions is not supported");
          }
        },
        assumption);
    if (!proof.ok()) return proof.error();
    ORNIX_ASSIGN_OR_RETURN(acc, resolve(programs, acc, *proof));
  }
  return acc;
}

Result<SuccinctReceipt<ReceiptClaim>> join(const RecursionPrograms& programs, const SuccinctReceipt<ReceiptClaim>& a,
                                           const SuccinctReceipt<ReceiptClaim>& b) {
  ORNIX_TRY(check_poseidon2(a));
  ORNIX_TRY(check_poseidon2(b));
  ORNIX_ASSIGN_OR_RETURN(Loaded l, load(programs, "join.zkr", kPoseidon2));
  ORNIX_ASSIGN_OR_RETURN(Digest root_a, control_root(a));
  ORNIX_ASSIGN_OR_RETURN(Digest root_b, control_root(b));
  if (root_a != root_b)
    return Error("merkle roots for a and b do not match: " + root_a.to_hex() + " != " + root_b.to_hex());
  l.prover.add_input_digest(root_a, recursion::DigestForm::kWords);
  ORNIX_TRY(add_succinct_receipt(l.prover, a));
  ORNIX_TRY(add_succinct_receipt(l.prover, b));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  auto expected = join_claims(a.claim, b.claim);
  if (!expected.ok()) return expected.error().to_error();
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim merged, merge_run_claim(decoded, *expected));
  const Digest claim_digest = digest_of(merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify join"));
  return r;
}

Result<SuccinctReceipt<UnionClaim>> prove_union_program(const RecursionPrograms& programs,
                                                        const SuccinctReceipt<Unknown>& a,
                                                        const SuccinctReceipt<Unknown>& b) {
  ORNIX_ASSIGN_OR_RETURN(Digest root_a, control_root(a));
  ORNIX_ASSIGN_OR_RETURN(Digest root_b, control_root(b));
  const Digest da = assumption_digest(*a.claim.pruned_if(), root_a);
  const Digest db = assumption_digest(*b.claim.pruned_if(), root_b);
  const bool swap = db < da;
  const SuccinctReceipt<Unknown>& first = swap ? b : a;
  const SuccinctReceipt<Unknown>& second = swap ? a : b;
  ORNIX_TRY(check_poseidon2(first));
  ORNIX_TRY(check_poseidon2(second));
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  ORNIX_ASSIGN_OR_RETURN(Loaded l, load(programs, "union.zkr", kPoseidon2));
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  add_seal(l.prover, first);
  add_flag(l.prover, swap ? root_b : root_a);
  add_seal(l.prover, second);
  add_flag(l.prover, swap ? root_a : root_b);
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  const UnionClaim claim{swap ? db : da, swap ? da : db};
  return assemble(programs, l, std::move(out), MaybePruned<UnionClaim>::from_value(claim));
}

Status union_in_place(const RecursionPrograms& programs, SuccinctReceipt<Unknown>& into,
                      SuccinctReceipt<Unknown> other) {
  ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<UnionClaim> u, prove_union_program(programs, into, other));
  into = SuccinctReceipt<Unknown>{std::move(u.seal), u.control_id,
                                  MaybePruned<Unknown>::from_digest(digest_of(*u.claim.value_if())),
                                  std::move(u.hashfn), u.verifier_parameters, std::move(u.control_inclusion_proof)};
  return {};
}

Result<SuccinctReceipt<UnionClaim>> union_receipts(const RecursionPrograms& programs, const SuccinctReceipt<Unknown>& a,
                                                   const SuccinctReceipt<Unknown>& b) {
  ORNIX_ASSIGN_OR_RETURN(auto r, prove_union_program(programs, a, b));
  ORNIX_TRY(verify(programs, r, digest_of(*r.claim.value_if()), "verify union"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> resolve(const RecursionPrograms& programs,
                                              const SuccinctReceipt<ReceiptClaim>& conditional,
                                              const SuccinctReceipt<Unknown>& assumption) {
  ORNIX_TRY(check_poseidon2(conditional));
  ORNIX_TRY(check_poseidon2(assumption));
  ORNIX_ASSIGN_OR_RETURN(Loaded l, load(programs, "resolve.zkr", kPoseidon2));
  ORNIX_ASSIGN_OR_RETURN(Digest root, control_root(conditional));
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  ORNIX_TRY(add_succinct_receipt(l.prover, conditional));
  const Digest assumption_claim = *assumption.claim.pruned_if();
  ORNIX_ASSIGN_OR_RETURN(OpenedConditionalClaim opened, resolve_conditional_claim(conditional.claim, assumption_claim));
  const Digest expected_root =
      opened.head.control_root == Digest::zero() ? root : opened.head.control_root;
  ORNIX_ASSIGN_OR_RETURN(Digest assumption_root, control_root(assumption));
  if (assumption_root != expected_root)
    return Error("assumption receipt control root does not match head of assumptions list");
  add_seal(l.prover, assumption);
  add_flag(l.prover, opened.head.control_root);
  l.prover.add_input_digest(digest_of(opened.remaining), recursion::DigestForm::kHalfWords);
  l.prover.add_input_digest(digest_of(opened.journal), recursion::DigestForm::kHalfWords);
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  const ReceiptClaim* cond = conditional.claim.value_if();
  if (!cond) return pruned_value_error(*conditional.claim.pruned_if(), "conditional receipt claim is pruned");
  auto expected = check_conditional_claim(*cond, assumption_claim);
  if (!expected.ok()) return std::move(expected).error().with_context("failed to compute resolved claim");
  auto merged = merge_run_claim(decoded, *expected);
  if (!merged.ok()) return std::move(merged).error().with_context("failed to merge resolved and decoded claims");
  const Digest claim_digest = digest_of(*merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(*merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify resolve"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> prove_identity_poseidon_254(const RecursionPrograms& programs,
                                                                  const SuccinctReceipt<ReceiptClaim>& receipt) {
  constexpr const char* kSuite = "poseidon_254";
  ORNIX_TRY(check_poseidon2(receipt));
  ORNIX_ASSIGN_OR_RETURN(Loaded l, load(programs, "identity.zkr", kSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest inner_root, control_root(receipt));
  l.prover.add_input_digest(inner_root, recursion::DigestForm::kWords);
  ORNIX_TRY(add_succinct_receipt(l.prover, receipt));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  auto merged = merge(MaybePruned<ReceiptClaim>::from_value(decoded), receipt.claim);
  if (!merged.ok()) return merged.error().to_error();
  const std::vector<Digest> ids = {l.control_id};
  ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, control_inclusion_proof(ids, l.control_id, kSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest root, fold_control_root(l.control_id, proof, kSuite));
  return succinct_receipt_from_recursion(std::move(out), l.control_id, std::move(*merged), kSuite, ids, root,
                                         inner_root);
}

}  // namespace ornix
