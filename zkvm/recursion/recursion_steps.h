// The steps that the plain and the work-carrying recursion drivers share: loading a program,
// preparing the input of a lift, a join or a resolve, the claim that a resolve leaves, and the
// compression of a composite receipt by lifts, joins and resolves.
#pragma once

#include <string_view>
#include <type_traits>
#include <variant>

#include "zkvm/claim/conditional_claim.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_run.h"

namespace ornix {

inline constexpr const char* kRecursionSuite = "poseidon2";

// A program ready for its input, with its control id.
struct LoadedProgram {
  recursion::RecursionProver prover;
  Digest control_id;
};
Result<LoadedProgram> load_program(const RecursionPrograms& programs, std::string_view name, const char* hashfn);

// The receipt of a run of `l` (succinct_receipt_from_recursion, or work_receipt_from_recursion
// for a work claim): parameters under the programs' control root, the program's inclusion proof
// among their ids.
template <typename C>
Result<SuccinctReceipt<C>> assemble_receipt(const RecursionPrograms& programs, const LoadedProgram& l,
                                            recursion::RecursionOutput out, MaybePruned<C> claim) {
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  return succinct_receipt_from_recursion(std::move(out), l.control_id, std::move(claim), kRecursionSuite,
                                         programs.control_ids, root);
}

// The lift of the segment's po2 ("lift_rv32im_v2_<po2>.zkr", or the "_wkpr_" form) with its
// input: the control root, then the seal after its version word.
Result<LoadedProgram> prove_lift_program(const RecursionPrograms& programs, const SegmentReceipt& segment,
                                         bool work);

// A join's first steps: both suites "poseidon2", the program loaded, equal control roots
// ("merkle roots for a and b do not match: <a> != <b>"), the root queued as 8 words.
template <typename C>
Result<LoadedProgram> start_join(const RecursionPrograms& programs, std::string_view name, const SuccinctReceipt<C>& a,
                                 const SuccinctReceipt<C>& b) {
  ORNIX_TRY(check_poseidon2(a));
  ORNIX_TRY(check_poseidon2(b));
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, name, kRecursionSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest root_a, control_root(a));
  ORNIX_ASSIGN_OR_RETURN(Digest root_b, control_root(b));
  if (root_a != root_b)
    return Error("merkle roots for a and b do not match: " + root_a.to_hex() + " != " + root_b.to_hex());
  l.prover.add_input_digest(root_a, recursion::DigestForm::kWords);
  return l;
}

// What a resolve appends after its conditional receipt: the assumption's seal and flag, the
// remaining assumptions and the journal digest. `claim` is the conditional receipt claim (of a
// work receipt, its inner claim) and `root` the conditional receipt's control root; a head
// with the zero control root stands for that root.
Status add_resolve_assumption(recursion::RecursionProver& prover, const MaybePruned<ReceiptClaim>& claim,
                              const Digest& root, const SuccinctReceipt<Unknown>& assumption);

// A resolve's input: both suites "poseidon2", the program loaded, the conditional's control
// root, the conditional receipt (by `add_conditional`), the assumption.
template <typename C, typename AddConditional>
Result<LoadedProgram> prepare_resolve(const RecursionPrograms& programs, std::string_view name,
                                      const SuccinctReceipt<C>& conditional, const MaybePruned<ReceiptClaim>& claim,
                                      const SuccinctReceipt<Unknown>& assumption, AddConditional add_conditional) {
  ORNIX_TRY(check_poseidon2(conditional));
  ORNIX_TRY(check_poseidon2(assumption));
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, name, kRecursionSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest root, control_root(conditional));
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  ORNIX_TRY(add_conditional(l.prover));
  ORNIX_TRY(add_resolve_assumption(l.prover, claim, root, assumption));
  return l;
}

// The conditional claim without its first assumption; "failed to compute resolved claim".
Result<ReceiptClaim> resolved_claim(const MaybePruned<ReceiptClaim>& conditional, const Digest& assumption_claim);

// An assumption receipt as the succinct receipt a resolve takes: a succinct one as it is, a
// composite one compressed by `compress`; Groth16 and fake ones are refused.
template <typename Compress>
Result<SuccinctReceipt<Unknown>> succinct_assumption(const InnerReceipt<Unknown>& assumption, Compress compress) {
  return visit_kind(
      [&](const auto& r) -> Result<SuccinctReceipt<Unknown>> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, SuccinctReceipt<Unknown>>) {
          return r;
        } else if constexpr (std::is_same_v<R, CompositeReceipt>) {
          ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> inner, compress(r));
          return into_unknown(std::move(inner));
        } else if constexpr (std::is_same_v<R, Groth16Receipt<Unknown>>) {
          return Error("compressing composite receipts with Groth16 receipt assumptions is not supported");
        } else {
          return Error("compressing composite receipts with fake receipt assumptions is not supported");
        }
      },
      assumption);
}

// Every segment lifted, the lifts joined from left to right, then each assumption resolved in
// order (a composite assumption compressed by `compress` first).
template <typename R, typename Lift, typename Join, typename Resolve, typename Compress>
Result<R> compress_segments(const CompositeReceipt& composite, Lift lift, Join join, Resolve resolve,
                            Compress compress) {
  if (composite.segments.empty()) return Error("malformed composite receipt has no continuation segment receipts");
  ORNIX_ASSIGN_OR_RETURN(R acc, lift(composite.segments[0]));
  for (size_t i = 1; i < composite.segments.size(); ++i) {
    ORNIX_ASSIGN_OR_RETURN(R next, lift(composite.segments[i]));
    ORNIX_ASSIGN_OR_RETURN(acc, join(acc, next));
  }
  for (const InnerReceipt<Unknown>& assumption : composite.assumption_receipts) {
    ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<Unknown> proof, succinct_assumption(assumption, compress));
    ORNIX_ASSIGN_OR_RETURN(acc, resolve(acc, proof));
  }
  return acc;
}

}  // namespace ornix
