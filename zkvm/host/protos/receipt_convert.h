// Receipts between their messages and their types: version checks, required fields, seals
// between bytes and 32-bit words. Claims convert through claim_convert.h.
#pragma once

#include "common/error.h"
#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/receipt/prove_info.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

Result<Receipt> receipt_from_pb(pb::Receipt message);
Result<ProveInfo> prove_info_from_pb(pb::ProveInfo message);
Result<CompositeReceipt> composite_receipt_from_pb(pb::CompositeReceipt message);
Result<SegmentReceipt> segment_receipt_from_pb(pb::SegmentReceipt message);
Result<MerkleProof> merkle_proof_from_pb(pb::MerkleProof message);
Result<InnerReceipt<Unknown>> inner_assumption_receipt_from_pb(pb::InnerReceipt message);
Result<GenericReceipt<WorkClaim>> generic_receipt_from_pb(pb::InnerReceipt message);

// Every versioned receipt message is written with version 1.
pb::InnerReceipt inner_assumption_receipt_to_pb(const InnerReceipt<Unknown>& receipt);
pb::Receipt receipt_to_pb(const Receipt& receipt);
pb::ProveInfo prove_info_to_pb(const ProveInfo& info);

// One assumption of an executor environment: `proven` with the encoded InnerReceipt inline,
// or `unresolved` with the encoded Assumption inline.
pb::AssumptionReceiptMessage assumption_receipt_to_pb(const AssumptionReceipt& entry);
Result<AssumptionReceipt> assumption_receipt_from_pb(pb::AssumptionReceiptMessage message);

}  // namespace ornix
