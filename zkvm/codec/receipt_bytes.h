// Receipts, claims and their parts in the byte codec.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zkvm/codec/byte_codec.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// Writers append and cannot fail.
void serialize_digest(ByteWriter& w, const Digest& d);
void serialize_maybe_pruned_system_state(ByteWriter& w, const MaybePruned<SystemState>& s);
void serialize_receipt_claim(ByteWriter& w, const ReceiptClaim& claim);
void serialize_output(ByteWriter& w, const Output& output);
void serialize_maybe_pruned_claim(ByteWriter& w, const MaybePruned<ReceiptClaim>& claim);
void serialize_merkle_proof(ByteWriter& w, const MerkleProof& proof);
void serialize_composite_receipt(ByteWriter& w, const CompositeReceipt& composite);  // with its variant index
void serialize_succinct_receipt(ByteWriter& w, const SuccinctReceipt<Unknown>& r);   // with its variant index
void serialize_groth16_receipt(ByteWriter& w, const Groth16Receipt<Unknown>& r);     // with its variant index
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<Unknown>& inner);
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<ReceiptClaim>& inner);
// The whole receipt into a buffer allocated once at its exact encoded size.
std::vector<uint8_t> serialize_receipt(const Receipt& receipt);
// An assumption receipt alone, allocated the same way.
std::vector<uint8_t> serialize_inner_receipt_exact(const InnerReceipt<Unknown>& inner);

// Encoded sizes in bytes, computed without writing.
uint64_t serialized_size_receipt_claim(const ReceiptClaim& claim);
uint64_t serialized_size_inner_receipt(const InnerReceipt<Unknown>& inner);
uint64_t serialized_size_inner_receipt(const InnerReceipt<ReceiptClaim>& inner);
uint64_t serialized_size_receipt(const Receipt& receipt);

// Readers stop at the first error. Composite receipts nested deeper than kMaxCompositeNesting
// are refused.
ByteResult<Digest> deserialize_digest(ByteReader& r);
ByteResult<std::vector<uint8_t>> deserialize_byte_vec(ByteReader& r);
// false for Value, true for Pruned.
ByteResult<bool> deserialize_maybe_pruned_tag(ByteReader& r);
ByteResult<MaybePruned<SystemState>> deserialize_maybe_pruned_system_state(ByteReader& r);
ByteResult<MaybePruned<Unknown>> deserialize_maybe_pruned_unknown(ByteReader& r);
ByteResult<ReceiptClaim> deserialize_receipt_claim(ByteReader& r);
ByteResult<std::optional<Output>> deserialize_option_output(ByteReader& r);
ByteResult<MerkleProof> deserialize_merkle_proof(ByteReader& r);
ByteResult<InnerReceipt<Unknown>> deserialize_inner_assumption_receipt(ByteReader& r);
// The payload after the Composite variant index.
ByteResult<CompositeReceipt> deserialize_composite_receipt(ByteReader& r);
ByteResult<Receipt> deserialize_receipt(ByteReader& r);
// A receipt that takes up all of `bytes`: bytes after it are an error ("trailing data after
// the receipt at byte N").
// deserialize_receipt reads one from the front of a longer message.
ByteResult<Receipt> deserialize_receipt_from_bytes(std::span<const uint8_t> bytes);

}  // namespace ornix
