// Claims between their messages and their types. Message to type is strict: a missing field,
// a oneof without member or a digest of the wrong length stops the conversion with an error
// that names the path ("Malformed error: ReceiptClaim.pre"). Type to message cannot fail.
#pragma once

#include <string_view>
#include <vector>

#include "common/error.h"
#include "zkvm/claim/receipt_claim.h"
#include "zkvm/claim/work_claim.h"
#include "zkvm/host/protos/receipt_messages.h"

namespace ornix {

// "Malformed error: " followed by the path.
Error malformed_error(std::string_view path);
// "invalid digest"
Error invalid_digest_error();

// Exactly eight words, else "invalid digest".
Result<Digest> digest_from_pb(pb::Digest message);
pb::Digest digest_to_pb(const Digest& digest);
std::vector<pb::Digest> digests_to_pb(const std::vector<Digest>& digests);

Result<ReceiptClaim> receipt_claim_from_pb(pb::ReceiptClaim message);
pb::ReceiptClaim receipt_claim_to_pb(const ReceiptClaim& claim);

// A claim part held whole or by digest, for the claim types of the receipt kinds.
Result<MaybePruned<ReceiptClaim>> maybe_pruned_claim_from_pb(pb::MaybePruned message);
Result<MaybePruned<WorkClaim>> maybe_pruned_work_claim_from_pb(pb::MaybePruned message);
Result<MaybePruned<Unknown>> maybe_pruned_unknown_from_pb(pb::MaybePruned message);
pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<ReceiptClaim>& claim);
pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<WorkClaim>& claim);
pb::MaybePruned maybe_pruned_to_pb(const MaybePruned<Unknown>& claim);

// The bytes of an encoded pb::Assumption.
pb::Bytes assumption_to_pb(const Assumption& assumption);
Result<Assumption> assumption_from_pb(pb::Assumption message);

}  // namespace ornix
