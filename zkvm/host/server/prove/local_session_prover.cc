// The local backend's whole-run proving: the guest executed to its end with its segments
// stored, every segment proved and self-checked in order (the next one preflighted meanwhile), the last segment's claim completed
// with the run's output, the Keccak requests proved and folded by union into one receipt, the
// assumptions given their receipts, and the composite receipt
// verified and checked against the session's claim before it is returned or compressed.
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/composite_parameters.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix {
namespace {

// The run's output: the journal pruned to its SHA-256 and every assumption as a value; absent
// without a journal.
MaybePruned<std::optional<Output>> session_output(const Session& session) {
  if (!session.journal) return absent_output();
  Assumptions assumptions;
  for (const AssumptionUsage& a : session.assumptions)
    assumptions.entries.push_back(MaybePruned<Assumption>::from_value(a.assumption));
  return present_output(Output{MaybePruned<std::vector<uint8_t>>::from_digest(sha256_hash_bytes(session.journal->bytes)),
                               MaybePruned<Assumptions>::from_value(std::move(assumptions))});
}

// The Keccak root receipt with the assumption it proves: its claim digest under its own control
// root.
struct KeccakRootReceipt {
  Assumption assumption;
  SuccinctReceipt<Unknown> receipt;
};

// Every request proved and lifted in order, each receipt inserted into the mountain range whose
// merge is the unverified union (the receipt kept is the one replaced). A failed proof or a
// failed union while inserting is returned; without requests, or when the root's fold fails,
// there is no root receipt.
Result<std::optional<KeccakRootReceipt>> prove_keccak_requests(LocalProverBackend& backend, const Session& session) {
  const RecursionPrograms programs = RecursionPrograms::builtin();
  auto merge = [&programs](SuccinctReceipt<Unknown>& into, SuccinctReceipt<Unknown>& other) -> Status {
    return union_in_place(programs, into, std::move(other));
  };
  MerkleMountainAccumulator<SuccinctReceipt<Unknown>, decltype(merge)> mmr(merge);
  for (const ProveKeccakRequest& request : session.pending_keccak_requests) {
    ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<Unknown> receipt, backend.prove_keccak(request));
    ORNIX_TRY(mmr.insert(std::move(receipt)));
  }
  auto root = std::move(mmr).root();
  if (!root.ok()) return std::optional<KeccakRootReceipt>();
  ORNIX_ASSIGN_OR_RETURN(Digest control, control_root(*root));
  const Assumption assumption{*root->claim.pruned_if(), control};
  return std::optional<KeccakRootReceipt>(KeccakRootReceipt{assumption, std::move(*root)});
}

// Every assumption with its receipt: proven ones as they are; an unresolved one takes the
// Keccak root receipt when it is that receipt's assumption (claim and control root).
Result<std::vector<InnerReceipt<Unknown>>> resolve_assumptions(const Session& session,
                                                               const std::optional<KeccakRootReceipt>& keccak) {
  std::vector<InnerReceipt<Unknown>> out;
  for (const AssumptionUsage& a : session.assumptions) {
    if (const auto* proven = std::get_if<InnerReceipt<Unknown>>(&a.receipt.entry)) {
      out.push_back(*proven);
      continue;
    }
    const Assumption& unresolved = std::get<Assumption>(a.receipt.entry);
    if (!keccak || keccak->assumption != unresolved)
      return Error("no receipt available for unresolved assumption: " + unresolved.debug_string());
    out.push_back(InnerReceipt<Unknown>{keccak->receipt});
  }
  return out;
}

// A segment read back from its file and preflighted, ready for its proof.
struct PreparedSegment {
  SessionSegment segment;
  SegmentPreflight preflight;
};

Result<PreparedSegment> prepare_segment(LocalProverBackend& backend, const SegmentHandle& handle) {
  ORNIX_ASSIGN_OR_RETURN(SessionSegment segment, handle.load());
  ORNIX_ASSIGN_OR_RETURN(SegmentPreflight preflight, backend.preflight_segment(segment));
  return PreparedSegment{std::move(segment), std::move(preflight)};
}

Receipt receipt_new(InnerReceipt<ReceiptClaim> inner, const Session& session) {
  Receipt r;
  r.metadata.verifier_parameters = inner_verifier_parameters(inner);
  r.inner = std::move(inner);
  if (session.journal) r.journal.bytes = session.journal->bytes;
  return r;
}

}  // namespace

Result<ProveInfo> LocalProverBackend::prove(ExecutorEnv env, std::span<const uint8_t> image) {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = opts_.dev_mode;
  return prove_with_ctx(std::move(env), ctx, image);
}

Result<ProveInfo> LocalProverBackend::prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                                     std::span<const uint8_t> image) {
  Result<Session> session = Error("no run");
  {
    ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ZkvmExecutor> executor, ZkvmExecutor::create(std::move(env), image));
    session = executor->run();
  }  // the executor's run state is released before proving
  if (!session) return std::move(session).error();
  return prove_session(ctx, *session);
}

Result<ProveInfo> LocalProverBackend::prove_session(const VerifierContext& ctx, const Session& session) {
  if (opts_.hashfn != "poseidon2") return unsupported_hashfn_error(opts_.hashfn);

  CompositeReceipt composite;
  {
    // The next segment is read and preflighted (on one thread) while the current one is proved
    // (on every core), so at most one preflight waits beside the proof. Leaving the scope
    // waits for a preparation still running.
    std::future<Result<PreparedSegment>> next;
    auto prepare_next = [&](size_t i) {
      next = std::async(std::launch::async, [this, &handle = *session.segments[i]] { return prepare_segment(*this, handle); });
    };
    if (!session.segments.empty()) prepare_next(0);
    for (size_t i = 0; i < session.segments.size(); ++i) {
      ORNIX_ASSIGN_OR_RETURN(PreparedSegment current, next.get());
      if (i + 1 < session.segments.size()) prepare_next(i + 1);
      for (const auto& hook : session.segment_hooks) hook->before_segment(current.segment.segment);
      ORNIX_ASSIGN_OR_RETURN(SegmentReceipt receipt, prove_preflighted_segment(ctx, std::move(current.preflight)));
      composite.segments.push_back(std::move(receipt));
      for (const auto& hook : session.segment_hooks) hook->after_segment(current.segment.segment);
    }
  }
  if (composite.segments.empty()) return Error("session is empty");

  ReceiptClaim& last = composite.segments.back().claim;
  auto merged = merge(last.output, session_output(session));
  if (!merged.ok()) return merged.error().to_error().with_context("failed to merge output into final segment claim");
  last.output = std::move(*merged);

  ORNIX_ASSIGN_OR_RETURN(composite.verifier_parameters, composite_parameters_digest(ctx));

  ORNIX_ASSIGN_OR_RETURN(const std::optional<KeccakRootReceipt> keccak, prove_keccak_requests(*this, session));
  ORNIX_ASSIGN_OR_RETURN(composite.assumption_receipts, resolve_assumptions(session, keccak));
  ORNIX_ASSIGN_OR_RETURN(const ReceiptClaim session_claim, compute_session_claim(session));

  VerifyStatus verified = verify_composite_integrity(composite, ctx);
  if (!verified.ok()) return verified.error().to_error();
  auto claim = composite_claim(composite);
  if (!claim.ok()) return claim.error().to_error();
  const Digest session_digest = digest_of(session_claim);
  const Digest composite_digest = digest_of(*claim);
  if (session_digest != composite_digest)
    return Error("session claim: " + session_digest.to_hex() + " != composite claim: " + composite_digest.to_hex());

  ProveInfo info;
  info.stats = session_stats(session);
  if (opts_.receipt_kind == ReceiptKind::Composite) {
    info.receipt = receipt_new(InnerReceipt<ReceiptClaim>{std::move(composite)}, session);
    return info;
  }
  if (session.work_nonce) {
    ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<WorkClaim> work, composite_to_succinct_wkpr(composite));
    ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> succinct, unwrap_wkpr(work));
    info.work_receipt = GenericReceipt<WorkClaim>(std::move(work));
    if (opts_.receipt_kind == ReceiptKind::Succinct) {
      info.receipt = receipt_new(InnerReceipt<ReceiptClaim>{std::move(succinct)}, session);
      return info;
    }
    ORNIX_ASSIGN_OR_RETURN(Groth16Receipt<ReceiptClaim> groth16, succinct_to_groth16(succinct));
    info.receipt = receipt_new(InnerReceipt<ReceiptClaim>{std::move(groth16)}, session);
    return info;
  }
  ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> succinct, composite_to_succinct(composite));
  if (opts_.receipt_kind == ReceiptKind::Succinct) {
    info.receipt = receipt_new(InnerReceipt<ReceiptClaim>{std::move(succinct)}, session);
    return info;
  }
  ORNIX_ASSIGN_OR_RETURN(Groth16Receipt<ReceiptClaim> groth16, succinct_to_groth16(succinct));
  info.receipt = receipt_new(InnerReceipt<ReceiptClaim>{std::move(groth16)}, session);
  return info;
}

}  // namespace ornix
