/*
 * Checks receipts in three steps: the inner receipt's verifier_parameters against the metadata,
 * the proof by kind, and then the claim against either the expected claim of an image id or the
 * journal. verify_inner dispatches on the kind. Groth16 seals go to the context's verifying key.
 * Segment and succinct seals go to the context's SealVerifier. Fake receipts pass only in dev
 * mode. Composite receipts recurse through their assumption receipts with a depth counter; each
 * assumption receipt is checked under its assumption's control root and then matched to it by
 * claim digest. The claim helpers build a composite receipt's claim from its first and last
 * segments.
 */
#include "zkvm/receipt/receipt_verify.h"

#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"

namespace ornix {
namespace {

using Error_ = VerificationError;

// Yields the digest a seal is checked against: the stored digest when the claim is pruned,
// otherwise the digest of the claim value.
template <typename C>
Digest stored_claim_digest(const MaybePruned<C>& claim) {
  if (const Digest* d = claim.pruned_if()) return *d;
  if constexpr (std::is_same_v<C, Unknown>)
    return Digest::zero();  // unreachable: a claim over Unknown is always pruned
  else
    return digest_of(*claim.value_if());
}

const SealVerifier* seals(const VerifierContext& context) { return context.seal_verifier.get(); }

template <typename C>
VerifyStatus verify_groth16(const Groth16Receipt<C>& receipt, const VerifierContext& context) {
  // The parameter record must exist and hold a verifying key before anything is read. The receipt
  // must name exactly the digest of these parameters, so a receipt made under other parameters
  // fails before its seal is checked.
  if (!context.groth16_verifier_parameters) return Error_::verifier_parameters_not_found();
  const Groth16ReceiptVerifierParameters& params = *context.groth16_verifier_parameters;
  if (!params.verifying_key) return Error_::seal_check_unavailable("Groth16 seal");
  const Digest expected = digest_of(params);
  if (receipt.verifier_parameters != expected)
    return Error_::verifier_parameters_differ(expected, receipt.verifier_parameters);
  const Digest claim_digest = stored_claim_digest(receipt.claim);
  // The seal is checked against the control root, the claim digest and the BN254 control id, and
  // each outcome maps to its own error.
  switch (params.verifying_key->verify(receipt.seal, params.control_root, claim_digest, params.bn254_control_id)) {
    case Groth16VerifyingKey::Outcome::kValid: return {};
    case Groth16VerifyingKey::Outcome::kCannotPrepare: return Error_::invalid_receipt_format();
    case Groth16VerifyingKey::Outcome::kInvalidProof: return Error_::proof_invalid();
  }
  // Reached only for an outcome value outside the three listed ones.
  return Error_::proof_invalid();
}

// Checks only that the context has succinct parameters and a seal verifier. The rest is left to
// SealVerifier::verify_succinct, which receives the claim as a digest.
template <typename C>
VerifyStatus verify_succinct(const SuccinctReceipt<C>& receipt, const VerifierContext& context) {
  // Every seal check first needs its parameter record.
  if (!context.succinct_verifier_parameters) return Error_::verifier_parameters_not_found();
  const SealVerifier* v = seals(context);
  if (!v) return Error_::seal_check_unavailable("succinct seal");
  return v->verify_succinct(seal_ref(receipt, stored_claim_digest(receipt.claim)), context);
}

VerifyStatus verify_composite(const CompositeReceipt& composite, const VerifierContext& context, size_t depth);

// The depth is passed only to composite receipts, since only they nest. The last branch is the
// fake kind: it passes in dev mode and is otherwise reported as an invalid proof.
template <typename C>
VerifyStatus verify_inner(const InnerReceipt<C>& inner, const VerifierContext& context, size_t depth) {
  return visit_kind(
      [&](const auto& r) -> VerifyStatus {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>)
          return verify_composite(r, context, depth);
        else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>)
          return verify_succinct(r, context);
        else if constexpr (std::is_same_v<R, Groth16Receipt<C>>)
          return verify_groth16(r, context);
        else if (context.dev_mode)
          return {};
        else
          return Error_::proof_invalid();
      },
      inner);
}

Digest state_digest(const MaybePruned<SystemState>& s) { return digest_of(s); }

// A pruned output counts as empty only when its digest is zero; an unpruned one counts as empty
// when the optional holds nothing.
bool is_empty_output(const MaybePruned<std::optional<Output>>& output) {
  if (const Digest* d = output.pruned_if()) return *d == Digest::zero();
  return !output.value_if()->has_value();
}

// Depth counts composite receipts reached through assumption receipts, starting at 0. With a limit
// of 64, a composite at depth 64 (the 65th level) is refused.
VerifyStatus verify_composite(const CompositeReceipt& composite, const VerifierContext& context, size_t depth) {
  // Nesting from outside is bounded by the decoders; this bound also covers receipts built
  // in other ways.
  if (depth >= kMaxCompositeNesting) return Error_::invalid_receipt_format();
  const size_t n = composite.segments.size();
  // A receipt with no segments has no first pre state or last claim, so it is refused as
  // malformed.
  if (n == 0) return Error_::invalid_receipt_format();
  const SealVerifier* v = seals(context);
  Digest previous_post;
  for (size_t i = 0; i < n; ++i) {
    const SegmentReceipt& segment = composite.segments[i];
    // Both checks come before the first segment's seal is read; a missing record or verifier fails
    // the whole receipt.
    if (!context.segment_verifier_parameters) return Error_::verifier_parameters_not_found();
    if (!v) return Error_::seal_check_unavailable("segment seal");
    ORNIX_TRY(v->verify_segment(segment, context));
    const ReceiptClaim& claim = segment.claim;
    // Segments form a chain: each pre state must hash to the previous segment's post state. For
    // example, segment 1's pre must match the digest taken from segment 0's post at the end of its
    // iteration.
    if (i > 0 && state_digest(claim.pre) != previous_post) return Error_::image_id_mismatch();
    // Every segment but the last must end in a system split with no output and an unpruned post
    // state, whose digest the next segment is checked against. The last segment's post is not
    // chained.
    if (i + 1 < n) {
      if (claim.exit_code.kind != ExitCode::Kind::SystemSplit) return Error_::exit_code_unexpected();
      if (!is_empty_output(claim.output)) return Error_::invalid_receipt_format();
      const SystemState* post = claim.post.value_if();
      if (!post) return Error_::invalid_receipt_format();
      previous_post = digest_of(*post);
    }
  }

  // The last segment's output must be held as a value, because its assumptions decide how many
  // assumption receipts the composite must carry.
  const ReceiptClaim& last = composite.segments.back().claim;
  if (last.output.is_pruned()) return Error_::invalid_receipt_format();
  const std::optional<Output>& output = *last.output.value_if();
  std::vector<Assumption> assumptions;
  // A run with no output has no assumptions, so any assumption receipt is surplus and refused.
  if (!output) {
    if (!composite.assumption_receipts.empty()) return Error_::invalid_receipt_format();
    return {};
  }
  // Pruned assumptions are accepted only as the zero digest, which leaves the list empty. Unpruned
  // ones must have every entry unpruned, since each assumption's control root and claim are read
  // below.
  if (const Digest* d = output->assumptions.pruned_if()) {
    if (*d != Digest::zero()) return Error_::invalid_receipt_format();
  } else {
    for (const auto& entry : output->assumptions.value_if()->entries) {
      const Assumption* a = entry.value_if();
      if (!a) return Error_::invalid_receipt_format();
      assumptions.push_back(*a);
    }
  }
  // Assumptions and assumption receipts pair up by position, so their counts must match; for
  // example, two assumptions with one receipt fail.
  if (assumptions.size() != composite.assumption_receipts.size()) return Error_::invalid_receipt_format();

  for (size_t k = 0; k < assumptions.size(); ++k) {
    const Assumption& a = assumptions[k];
    const InnerReceipt<Unknown>& r = composite.assumption_receipts[k];
    // A zero control root keeps the current context; any other root verifies the receipt under a
    // context derived for that root. In both cases depth + 1 bounds the nesting.
    if (a.control_root == Digest::zero()) {
      ORNIX_TRY(verify_inner(r, context, depth + 1));
    } else {
      const VerifierContext derived = context.derived_for_control_root(a.control_root);
      ORNIX_TRY(verify_inner(r, derived, depth + 1));
    }
    // Once the receipt's own proof passes, its claim digest must equal the assumption's. For a
    // composite receipt that digest is of its computed claim.
    ORNIX_ASSIGN_OR_RETURN(const Digest c, inner_claim_digest(r));
    if (c != a.claim) return Error_::claim_digest_differs(a.claim, c);
  }
  return {};
}

// The receipt-level parameters comparison; no seal is read before it.
VerifyStatus check_metadata(const Receipt& receipt) {
  // A fake receipt's parameters read as zero, so its metadata must hold the zero digest to pass.
  if (inner_verifier_parameters(receipt.inner) != receipt.metadata.verifier_parameters)
    return Error_::invalid_receipt_format();
  return {};
}

}  // namespace

// Journal and assumptions are held only as digests. The claim is compared by digest in
// verify_receipt_with_context, so the pruned parts are enough.
ReceiptClaim expected_claim(const Digest& image_id, std::span<const uint8_t> journal) {
  Output output{MaybePruned<std::vector<uint8_t>>::from_digest(sha256_hash_bytes(journal)),
                MaybePruned<Assumptions>::from_digest(Digest::zero())};
  return ReceiptClaim{MaybePruned<SystemState>::from_digest(image_id),
                      MaybePruned<SystemState>::from_value(SystemState{0, Digest::zero()}), ExitCode::halted(0),
                      absent_input(), present_output(std::move(output))};
}

VerifyStatus verify_receipt(const Receipt& receipt, const Digest& image_id) {
  // A fresh default context is built on each call.
  const VerifierContext context = VerifierContext::default_context();
  return verify_receipt_with_context(receipt, context, image_id);
}

VerifyStatus verify_receipt_with_context(const Receipt& receipt, const VerifierContext& context,
                                         const Digest& image_id) {
  // The metadata is checked first, then the proof; only a proven claim is compared with the
  // expected one, and any failure returns at once.
  ORNIX_TRY(check_metadata(receipt));
  ORNIX_TRY(verify_inner_integrity(receipt.inner, context));
  const Digest expected = digest_of(expected_claim(image_id, receipt.journal.bytes));
  // For a composite receipt the claim is computed from its segments, and that step can fail.
  ORNIX_ASSIGN_OR_RETURN(const MaybePruned<ReceiptClaim> claim, inner_claim(receipt.inner));
  const Digest received = digest_of(claim);
  if (received != expected) return Error_::claim_digest_differs(expected, received);
  return {};
}

// No image id is involved here: only the claim's output is tied to the journal. The claim must be
// held as a value, since its exit code is read.
VerifyStatus verify_receipt_integrity(const Receipt& receipt, const VerifierContext& context) {
  ORNIX_TRY(check_metadata(receipt));
  ORNIX_TRY(verify_inner_integrity(receipt.inner, context));
  ORNIX_ASSIGN_OR_RETURN(const MaybePruned<ReceiptClaim> maybe_claim, inner_claim(receipt.inner));
  const ReceiptClaim* claim = maybe_claim.value_if();
  if (!claim) return Error_::invalid_receipt_format();
  const std::vector<uint8_t>& journal = receipt.journal.bytes;
  Digest expected_output;
  // The exit kind decides what the output must digest to. Halted and paused runs must match the
  // journal's output digest without assumptions. Split and session-limit runs must have an empty
  // journal and a zero output digest.
  switch (claim->exit_code.kind) {
    case ExitCode::Kind::Halted:
    case ExitCode::Kind::Paused: expected_output = output_digest_without_assumptions(journal); break;
    case ExitCode::Kind::SystemSplit:
    case ExitCode::Kind::SessionLimit:
      if (!journal.empty()) return Error_::invalid_receipt_format();
      expected_output = Digest::zero();
      break;
  }
  if (digest_of(claim->output) == expected_output) return {};
  // Also accepted, whatever the exit kind: an empty output together with an empty journal.
  if (is_empty_output(claim->output) && journal.empty()) return {};
  return Error_::journal_digest_differs();
}

// Both overloads start the walk at depth 0.
VerifyStatus verify_inner_integrity(const InnerReceipt<ReceiptClaim>& inner, const VerifierContext& context) {
  return verify_inner(inner, context, 0);
}

VerifyStatus verify_inner_integrity(const InnerReceipt<Unknown>& inner, const VerifierContext& context) {
  return verify_inner(inner, context, 0);
}

// Starts at depth 0, so the given composite counts as the outermost level.
VerifyStatus verify_composite_integrity(const CompositeReceipt& composite, const VerifierContext& context) {
  return verify_composite(composite, context, 0);
}

// Fails on an empty segment list or a pruned last output, since the first and last segments and
// the last output's journal are read.
VerifyResult<ReceiptClaim> composite_claim(const CompositeReceipt& composite) {
  if (composite.segments.empty()) return Error_::invalid_receipt_format();
  const ReceiptClaim& first = composite.segments.front().claim;
  const ReceiptClaim& last = composite.segments.back().claim;
  if (last.output.is_pruned()) return Error_::invalid_receipt_format();
  const std::optional<Output>& last_output = *last.output.value_if();
  // The output stays absent when the last segment had none. Otherwise it keeps the journal, with
  // an empty assumption list in place of the segment's assumptions; those are checked against
  // assumption receipts in verify_composite, not here.
  auto output = absent_output();
  if (last_output)
    output = present_output(Output{last_output->journal, MaybePruned<Assumptions>::from_value(Assumptions{})});
  return ReceiptClaim{first.pre, last.post, last.exit_code, first.input, std::move(output)};
}

// Non-composite kinds return a copy of their stored claim, pruned or not; a composite receipt's
// claim is always returned as a value.
VerifyResult<MaybePruned<ReceiptClaim>> inner_claim(const InnerReceipt<ReceiptClaim>& inner) {
  return visit_kind(
      [](const auto& r) -> VerifyResult<MaybePruned<ReceiptClaim>> {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, CompositeReceipt>) {
          auto claim = composite_claim(r);
          if (!claim) return std::move(claim).error();
          return MaybePruned<ReceiptClaim>::from_value(std::move(claim).value());
        } else {
          return r.claim;
        }
      },
      inner);
}

// Non-composite kinds give their stored digest without hashing a value; a composite receipt gives
// the digest of its computed claim.
VerifyResult<Digest> inner_claim_digest(const InnerReceipt<Unknown>& inner) {
  return visit_kind(
      [](const auto& r) -> VerifyResult<Digest> {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, CompositeReceipt>) {
          ORNIX_ASSIGN_OR_RETURN(const ReceiptClaim claim, composite_claim(r));
          return digest_of(claim);
        } else {
          return stored_claim_digest(r.claim);
        }
      },
      inner);
}

// The digest is taken before any field is moved out. The seal, hash name and proof are moved; the
// digests are copied.
SuccinctReceipt<Unknown> into_unknown(SuccinctReceipt<ReceiptClaim>&& r) {
  const Digest claim = stored_claim_digest(r.claim);
  return SuccinctReceipt<Unknown>{std::move(r.seal),
                                  r.control_id,
                                  MaybePruned<Unknown>::from_digest(claim),
                                  std::move(r.hashfn),
                                  r.verifier_parameters,
                                  std::move(r.control_inclusion_proof)};
}

}  // namespace ornix
