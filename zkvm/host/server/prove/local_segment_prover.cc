// The local backend's segment proving: the po2 check and the RV32IM preflight, the circuit
// prover, the claim read back from the seal, and the receipt's own verification.
#include <string>

#include "circuit-rv32im/prove/driver/prove_core.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/receipt/segment_claim.h"
#include "zkvm/receipt/segment_seal_check.h"

namespace ornix {
namespace {

// What the RV32IM preflight reads of a stored segment.
rv32im::PreflightSegment preflight_input(const Segment& s) {
  // Each field is copied from the stored segment or from its claim, and the circuit prover's
  // preflight receives nothing else.
  rv32im::PreflightSegment p;
  p.po2 = s.po2;
  p.partial_image = s.partial_image;
  p.pre_digest = s.claim.pre_digest;
  p.input_digest = s.claim.input_digest;
  p.terminate_state = s.claim.terminate_state;
  p.stop_cycle = s.segment_threshold;
  p.cycle_limit = s.user_cycles;
  p.work_nonce = s.work_nonce;
  p.read_record = s.read_record;
  p.write_record = s.write_record;
  return p;
}

}  // namespace

// Both prove paths accept only "poseidon2"; for example, a hashfn of "sha-256" yields a message
// that quotes that value back.
Error unsupported_hashfn_error(std::string_view hashfn) {
  return Error("provided `ProverOpts` has unsupported `hashfn` value of \"" + std::string(hashfn) +
               "\"; supported `hashfn` values are: \"poseidon2\".");
}

// Runs the two halves back to back, while prove_session calls them separately so that the next
// segment's preflight overlaps the current proof.
Result<SegmentReceipt> LocalProverBackend::prove_segment(const VerifierContext& ctx, const SessionSegment& segment) {
  ORNIX_ASSIGN_OR_RETURN(SegmentPreflight preflight, preflight_segment(segment));
  return prove_preflighted_segment(ctx, std::move(preflight));
}

Result<SegmentPreflight> LocalProverBackend::preflight_segment(const SessionSegment& segment) {
  // An oversized segment is refused before any witness is built; for example, po2 21 with
  // max_segment_po2 20 reports "21 > 20".
  if (segment.segment.po2 > opts_.max_segment_po2)
    return Error("segment po2 exceeds max on ProverOpts: " + std::to_string(segment.segment.po2) + " > " +
                 std::to_string(opts_.max_segment_po2));
  ORNIX_ASSIGN_OR_RETURN(rv32im::WitnessGenerator generator,
                         rv32im::Rv32imProver().preflight(preflight_input(segment.segment)));
  SegmentPreflight preflight;
  // The generator is moved into a shared object so that SegmentPreflight stays copyable.
  preflight.witness = std::make_shared<rv32im::WitnessGenerator>(std::move(generator));
  preflight.output = segment.output;
  preflight.index = segment.index;
  preflight.terminate_state = segment.segment.claim.terminate_state;
  return preflight;
}

Result<SegmentReceipt> LocalProverBackend::prove_preflighted_segment(const VerifierContext& ctx,
                                                                     SegmentPreflight preflight) {
  // Checked before the witness is touched, so a refused hashfn returns without moving the
  // generator out.
  if (opts_.hashfn != "poseidon2") return unsupported_hashfn_error(opts_.hashfn);
  if (!preflight.witness) return Error("segment preflight has no witness");
  // The generator is moved out of the shared object, which leaves any other holder of this pointer
  // a moved-from generator, and the reset drops this copy's reference.
  rv32im::WitnessGenerator generator = std::move(*preflight.witness);
  preflight.witness.reset();
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint32_t> seal, rv32im::prove_core(std::move(generator)));
  // The claim is read back from the seal's own words instead of being taken from the segment
  // record; only its output is replaced next.
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim claim, verify_segment_seal(seal));
  // The output comes from the segment record; the self-check below binds it to the proof.
  claim.output = MaybePruned<std::optional<Output>>::from_value(std::move(preflight.output));
  // Without verifier parameters, the finished proof is discarded with an error, because the
  // receipt needs their digest and its self-check needs them too.
  if (!ctx.segment_verifier_parameters) return Error("segment receipt verifier parameters missing from context");
  const SegmentReceiptVerifierParameters& params = *ctx.segment_verifier_parameters;
  SegmentReceipt receipt{std::move(seal), preflight.index, opts_.hashfn, digest_of(params), std::move(claim)};
  VerifyStatus verified = verify_segment_integrity(receipt, &params);
  // A receipt that fails its own check comes back as an error with the context "verify segment"
  // and is never returned.
  if (!verified.ok()) return verified.error().to_error().with_context("verify segment");
  return receipt;
}

}  // namespace ornix
