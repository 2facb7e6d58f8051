/*
 * Converts receipts between their wire messages and their typed forms, in both directions.
 * Decoding runs from Receipt or ProveInfo down through InnerReceipt, whose variant index picks
 * composite, succinct, fake or Groth16 handling. Claims are decoded with a claim type chosen at
 * compile time. Each step checks required fields in a fixed order and stops at the first one
 * missing, returning a malformed error that names the field path. Versions above 1 are rejected.
 * Seals travel as bytes but are held as 32-bit words packed little-endian. Encoding mirrors
 * decoding. Assumption receipts nest an encoded InnerReceipt or Assumption as inline bytes.
 */
#include "zkvm/host/protos/receipt_convert.h"

#include <utility>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/host/protos/claim_convert.h"

namespace ornix {
namespace {

using pb::Bytes;

// Seal words as 4 little-endian bytes each; 1 to 3 trailing bytes are dropped on reading.
std::vector<uint32_t> seal_from_bytes(const Bytes& b) {
  // Integer division sizes the result. Bytes 01 02 03 04 build the word 0x04030201. Ten bytes give
  // two words from bytes 0 to 7, with bytes 8 and 9 skipped. An empty input gives an empty vector.
  std::vector<uint32_t> words(b.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
  return words;
}
// Inverse of seal_from_bytes: each word writes its low byte first, so 0x04030201 becomes 01 02 03
// 04. Any word vector survives a round trip through both functions unchanged.
Bytes seal_to_bytes(const std::vector<uint32_t>& words) {
  Bytes out(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
  return out;
}

// A missing version is malformed. Values 0 and 1 pass. Anything larger, such as 2, fails with an
// incompatible-version error that quotes the number.
Status check_version(const std::optional<pb::CompatVersion>& v, const char* name) {
  if (!v) return malformed_error(std::string(name) + ".version");
  if (v->value > 1) return Error("Incompatible " + std::string(name) + " version: " + std::to_string(v->value));
  return {};
}

// Takes the optional by non-const reference so the contained digest can be moved into
// digest_from_pb. The caller's message field is left moved-from.
Result<Digest> required_digest(std::optional<pb::Digest>& d, const char* path) {
  if (!d) return malformed_error(path);
  return digest_from_pb(std::move(*d));
}

// Picks at compile time which decoder reads the MaybePruned message. ReceiptClaim and WorkClaim
// each have their own, and every other claim type goes to the unknown-claim decoder.
template <typename C>
Result<MaybePruned<C>> claim_from_pb(pb::MaybePruned m) {
  if constexpr (std::is_same_v<C, ReceiptClaim>)
    return maybe_pruned_claim_from_pb(std::move(m));
  else if constexpr (std::is_same_v<C, WorkClaim>)
    return maybe_pruned_work_claim_from_pb(std::move(m));
  else
    return maybe_pruned_unknown_from_pb(std::move(m));
}

template <typename C>
Result<SuccinctReceipt<C>> succinct_from_pb(pb::SuccinctReceipt m) {
  ORNIX_TRY(check_version(m.version, "SuccinctReceipt"));
  // Only the seal is final here; the other members are placeholders. Each is overwritten below, or
  // the function returns an error first and the partly built receipt is dropped.
  SuccinctReceipt<C> r{seal_from_bytes(m.seal), {}, MaybePruned<C>::from_digest(Digest{}), {}, {}, {}};
  ORNIX_ASSIGN_OR_RETURN(r.control_id, required_digest(m.control_id, "SuccinctReceipt.control_id"));
  if (!m.control_inclusion_proof) return malformed_error("SuccinctReceipt.control_inclusion_proof");
  ORNIX_ASSIGN_OR_RETURN(r.control_inclusion_proof, merkle_proof_from_pb(std::move(*m.control_inclusion_proof)));
  if (!m.claim) return malformed_error("SuccinctReceipt.claim");
  ORNIX_ASSIGN_OR_RETURN(r.claim, claim_from_pb<C>(std::move(*m.claim)));
  ORNIX_ASSIGN_OR_RETURN(r.verifier_parameters,
                         required_digest(m.verifier_parameters, "SuccinctReceipt.verifier_parameters"));
  // hashfn is taken as-is with no check, unlike the digest and proof fields above.
  r.hashfn = std::move(m.hashfn);
  return r;
}

template <typename C>
Result<Groth16Receipt<C>> groth16_from_pb(pb::Groth16Receipt m) {
  // Fields are checked in this order: version, claim, then verifier_parameters. The first failure
  // decides the error returned.
  ORNIX_TRY(check_version(m.version, "Groth16Receipt"));
  if (!m.claim) return malformed_error("Groth16Receipt.claim");
  ORNIX_ASSIGN_OR_RETURN(auto claim, claim_from_pb<C>(std::move(*m.claim)));
  ORNIX_ASSIGN_OR_RETURN(Digest params, required_digest(m.verifier_parameters, "Groth16Receipt.verifier_parameters"));
  // Unlike the succinct path, the Groth16 seal stays as bytes and is moved across without
  // unpacking into words.
  return Groth16Receipt<C>{std::move(m.seal), std::move(claim), params};
}

template <typename C>
Result<FakeReceipt<C>> fake_from_pb(pb::FakeReceipt m) {
  // Fake receipts have no version or seal field, so the claim is the only requirement.
  if (!m.claim) return malformed_error("FakeReceipt.claim");
  ORNIX_ASSIGN_OR_RETURN(auto claim, claim_from_pb<C>(std::move(*m.claim)));
  return FakeReceipt<C>{std::move(claim)};
}

template <typename C>
Result<InnerReceipt<C>> inner_from_pb(pb::InnerReceipt m) {
  // Alternative 0 of the variant is std::monostate, so each index equals the oneof field number
  // and an unset kind falls to the malformed default. A composite receipt does not depend on C and
  // goes through composite_receipt_from_pb.
  switch (m.kind.index()) {
    case 1: {
      ORNIX_ASSIGN_OR_RETURN(auto r, composite_receipt_from_pb(std::move(std::get<1>(m.kind))));
      return InnerReceipt<C>{std::move(r)};
    }
    case 2: {
      ORNIX_ASSIGN_OR_RETURN(auto r, succinct_from_pb<C>(std::move(std::get<2>(m.kind))));
      return InnerReceipt<C>{std::move(r)};
    }
    case 3: {
      ORNIX_ASSIGN_OR_RETURN(auto r, fake_from_pb<C>(std::move(std::get<3>(m.kind))));
      return InnerReceipt<C>{std::move(r)};
    }
    case 4: {
      ORNIX_ASSIGN_OR_RETURN(auto r, groth16_from_pb<C>(std::move(std::get<4>(m.kind))));
      return InnerReceipt<C>{std::move(r)};
    }
    default: return malformed_error("InnerReceipt.kind");
  }
}

// The index is copied unchanged and the digests are converted in order.
pb::MerkleProof merkle_proof_to_pb(const MerkleProof& p) { return {p.index, digests_to_pb(p.digests)}; }

pb::SegmentReceipt segment_to_pb(const SegmentReceipt& s) {
  // Unlike the succinct and Groth16 receipts, a segment's claim is written as a full ReceiptClaim
  // rather than a MaybePruned.
  return {pb::CompatVersion{1}, seal_to_bytes(s.seal), s.index, s.hashfn, receipt_claim_to_pb(s.claim),
          digest_to_pb(s.verifier_parameters)};
}

// Segments and assumption receipts keep their order, and each assumption is encoded through the
// Unknown-claim path.
pb::CompositeReceipt composite_to_pb(const CompositeReceipt& c) {
  pb::CompositeReceipt m;
  for (const auto& s : c.segments) m.segments.push_back(segment_to_pb(s));
  for (const auto& a : c.assumption_receipts) m.assumption_receipts.push_back(inner_assumption_receipt_to_pb(a));
  m.verifier_parameters = digest_to_pb(c.verifier_parameters);
  return m;
}

template <typename C>
pb::InnerReceipt inner_to_pb(const InnerReceipt<C>& r) {
  pb::InnerReceipt m;
  visit_kind(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, CompositeReceipt>) {
          m.kind.template emplace<1>(composite_to_pb(k));
        } else if constexpr (std::is_same_v<K, SuccinctReceipt<C>>) {
          m.kind.template emplace<2>(pb::SuccinctReceipt{pb::CompatVersion{1}, seal_to_bytes(k.seal),
                                                         digest_to_pb(k.control_id), maybe_pruned_to_pb(k.claim),
                                                         merkle_proof_to_pb(k.control_inclusion_proof), k.hashfn,
                                                         digest_to_pb(k.verifier_parameters)});
        } else if constexpr (std::is_same_v<K, Groth16Receipt<C>>) {
          m.kind.template emplace<4>(pb::Groth16Receipt{pb::CompatVersion{1}, k.seal, maybe_pruned_to_pb(k.claim),
                                                        digest_to_pb(k.verifier_parameters)});
        } else {
          m.kind.template emplace<3>(pb::FakeReceipt{maybe_pruned_to_pb(k.claim)});
        }
      },
      r);
  return m;
}

}  // namespace

// Iterating by value gives a local copy of each digest that can be moved into digest_from_pb
// without touching m.digests. The first bad digest aborts the whole proof.
Result<MerkleProof> merkle_proof_from_pb(pb::MerkleProof m) {
  MerkleProof p{m.index, {}};
  for (pb::Digest d : m.digests) {
    ORNIX_ASSIGN_OR_RETURN(Digest digest, digest_from_pb(std::move(d)));
    p.digests.push_back(digest);
  }
  return p;
}

Result<SegmentReceipt> segment_receipt_from_pb(pb::SegmentReceipt m) {
  // The seal is unpacked before any check. Only the claim and verifier_parameters are required,
  // and the claim must be a full ReceiptClaim.
  std::vector<uint32_t> seal = seal_from_bytes(m.seal);
  if (!m.claim) return malformed_error("SegmentReceipt.claim");
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim claim, receipt_claim_from_pb(std::move(*m.claim)));
  ORNIX_ASSIGN_OR_RETURN(Digest params, required_digest(m.verifier_parameters, "SegmentReceipt.verifier_parameters"));
  return SegmentReceipt{std::move(seal), m.index, std::move(m.hashfn), params, std::move(claim)};
}

// Decodes segments, then assumption receipts, then verifier_parameters. Any element that fails
// aborts the whole receipt. Assumption receipts use the Unknown claim type and may themselves be
// composite, which recurses back into this function.
Result<CompositeReceipt> composite_receipt_from_pb(pb::CompositeReceipt m) {
  CompositeReceipt c;
  for (pb::SegmentReceipt s : m.segments) {
    ORNIX_ASSIGN_OR_RETURN(auto segment, segment_receipt_from_pb(std::move(s)));
    c.segments.push_back(std::move(segment));
  }
  for (pb::InnerReceipt a : m.assumption_receipts) {
    ORNIX_ASSIGN_OR_RETURN(auto inner, inner_assumption_receipt_from_pb(std::move(a)));
    c.assumption_receipts.push_back(std::move(inner));
  }
  ORNIX_ASSIGN_OR_RETURN(c.verifier_parameters,
                         required_digest(m.verifier_parameters, "CompositeReceipt.verifier_parameters"));
  return c;
}

Result<InnerReceipt<Unknown>> inner_assumption_receipt_from_pb(pb::InnerReceipt m) {
  return inner_from_pb<Unknown>(std::move(m));
}

// Rejects index 1 up front with its own message, so the composite branch of the visitor below
// cannot be reached. Every other alternative is moved into the GenericReceipt as it stands.
Result<GenericReceipt<WorkClaim>> generic_receipt_from_pb(pb::InnerReceipt m) {
  if (m.kind.index() == 1)
    return malformed_error("cannot deserialize GenericReceipt from pb::InnerReceipt with composite kind");
  ORNIX_ASSIGN_OR_RETURN(auto inner, inner_from_pb<WorkClaim>(std::move(m)));
  return visit_kind(
      [](auto&& k) -> GenericReceipt<WorkClaim> {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, CompositeReceipt>)
          return FakeReceipt<WorkClaim>{MaybePruned<WorkClaim>::from_digest(Digest{})};  // excluded above
        else
          return std::move(k);
      },
      std::move(inner));
}

// Checks version, inner and metadata in that order. The journal bytes are moved into the Journal
// without inspection.
Result<Receipt> receipt_from_pb(pb::Receipt m) {
  ORNIX_TRY(check_version(m.version, "Receipt"));
  if (!m.inner) return malformed_error("Receipt.inner");
  ORNIX_ASSIGN_OR_RETURN(auto inner, inner_from_pb<ReceiptClaim>(std::move(*m.inner)));
  if (!m.metadata) return malformed_error("Receipt.metadata");
  ORNIX_ASSIGN_OR_RETURN(Digest params, required_digest(m.metadata->verifier_parameters,
                                                        "ReceiptMetadata.verifier_parameters"));
  return Receipt{std::move(inner), Journal{std::move(m.journal)}, ReceiptMetadata{params}};
}

// Receipt and stats are required, while work_receipt is optional. A failure inside the work
// receipt keeps its own error and gains the "ProveInfo.work_receipt" context. The stats counters
// are copied one by one.
Result<ProveInfo> prove_info_from_pb(pb::ProveInfo m) {
  if (!m.receipt) return malformed_error("ProveInfo.receipt");
  ORNIX_ASSIGN_OR_RETURN(Receipt receipt, receipt_from_pb(std::move(*m.receipt)));
  std::optional<GenericReceipt<WorkClaim>> work;
  if (m.work_receipt) {
    auto w = generic_receipt_from_pb(std::move(*m.work_receipt));
    if (!w) return std::move(w).error().with_context("ProveInfo.work_receipt");
    work = std::move(*w);
  }
  if (!m.stats) return malformed_error("ProveInfo.stats");
  const pb::SessionStats& s = *m.stats;
  return ProveInfo{std::move(receipt), std::move(work),
                   SessionStats{s.segments, s.total_cycles, s.user_cycles, s.paging_cycles, s.reserved_cycles}};
}

pb::InnerReceipt inner_assumption_receipt_to_pb(const InnerReceipt<Unknown>& receipt) { return inner_to_pb(receipt); }

// The journal bytes are copied into the message, not moved, because the receipt is const.
pb::Receipt receipt_to_pb(const Receipt& r) {
  return {pb::CompatVersion{1}, inner_to_pb(r.inner), r.journal.bytes,
          pb::ReceiptMetadata{digest_to_pb(r.metadata.verifier_parameters)}};
}

// Stats are always written and work_receipt only when present. Each GenericReceipt alternative is
// wrapped in an InnerReceipt<WorkClaim> so that inner_to_pb picks its field number.
pb::ProveInfo prove_info_to_pb(const ProveInfo& info) {
  pb::ProveInfo m;
  m.receipt = receipt_to_pb(info.receipt);
  const SessionStats& s = info.stats;
  m.stats = pb::SessionStats{s.segments, s.total_cycles, s.user_cycles, s.paging_cycles, s.reserved_cycles};
  if (info.work_receipt)
    m.work_receipt = std::visit([](const auto& k) { return inner_to_pb(InnerReceipt<WorkClaim>{k}); }, *info.work_receipt);
  return m;
}

pb::AssumptionReceiptMessage assumption_receipt_to_pb(const AssumptionReceipt& entry) {
  pb::AssumptionReceiptMessage m;
  pb::Asset asset;
  // Any entry that is not a proven InnerReceipt is read as an Assumption, so std::get relies on
  // the entry holding one of those two alternatives.
  if (const auto* proven = std::get_if<InnerReceipt<Unknown>>(&entry.entry)) {
    asset.kind.emplace<pb::kAssetInline>(pb::encode(inner_assumption_receipt_to_pb(*proven)));
    m.kind.emplace<1>(std::move(asset));
  } else {
    asset.kind.emplace<pb::kAssetInline>(assumption_to_pb(std::get<Assumption>(entry.entry)));
    m.kind.emplace<2>(std::move(asset));
  }
  return m;
}

// Kind 0 means the oneof was unset. Both remaining kinds require an inline asset. Kind 1 decodes
// and converts an InnerReceipt, and kind 2 decodes an Assumption. A decode error is returned as it
// stands.
Result<AssumptionReceipt> assumption_receipt_from_pb(pb::AssumptionReceiptMessage m) {
  if (m.kind.index() == 0) return malformed_error("AssumptionReceipt.kind");
  pb::Asset& asset = m.kind.index() == 1 ? std::get<1>(m.kind) : std::get<2>(m.kind);
  if (asset.kind.index() != pb::kAssetInline) return Error("assumption assets must be inline");
  const Bytes& bytes = std::get<pb::kAssetInline>(asset.kind);
  if (m.kind.index() == 1) {
    ORNIX_ASSIGN_OR_RETURN(auto inner_message, pb::decode<pb::InnerReceipt>(bytes));
    ORNIX_ASSIGN_OR_RETURN(auto inner, inner_assumption_receipt_from_pb(std::move(inner_message)));
    return AssumptionReceipt{std::move(inner)};
  }
  ORNIX_ASSIGN_OR_RETURN(auto message, pb::decode<pb::Assumption>(bytes));
  ORNIX_ASSIGN_OR_RETURN(Assumption a, assumption_from_pb(std::move(message)));
  return AssumptionReceipt{a};
}

}  // namespace ornix
