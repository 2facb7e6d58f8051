/*
 * Binds the shared receipt schema to the byte codec and computes encoded sizes without writing.
 * The ReceiptCodec<ByteReader> specialization gives the schema's readers their error builders and
 * the byte width of each primitive. The schema uses those widths as minimum element sizes when it
 * pledges room for counts. Writers forward to the schema walks, and the two whole-buffer writers
 * first call the size functions so the buffer is allocated once. Readers forward too, and
 * deserialize_receipt_from_bytes also refuses bytes left over after the receipt.
 */
#include "zkvm/codec/receipt_bytes.h"

#include "zkvm/codec/receipt_schema.h"

namespace ornix {

template <>
struct receipt_schema::ReceiptCodec<ByteReader> {
  template <typename T>
  using Result = ByteResult<T>;
  static ByteCodecError message(std::string text) { return ByteCodecError::message(std::move(text)); }
  // read_receipt returns this end-of-input error for a decode that was doomed.
  static ByteCodecError end() { return ByteCodecError::unexpected_eof(); }
  // Bytes taken by a variant index, a count, a u32, an option tag and a digest.
  static constexpr size_t kVariant = 4, kCount = 8, kU32 = 4, kTag = 1, kDigest = 32;
};

namespace {

// These mirror kDigest, kCount and kVariant above: a digest's 32 bytes, the u64 of a count or
// length, and the u32 of a variant index.
constexpr uint64_t kDigestBytes = 32;
constexpr uint64_t kCountBytes = 8;
constexpr uint64_t kIndexBytes = 4;

// Sizes.

uint64_t size_state(const MaybePruned<SystemState>& s) { return kIndexBytes + (s.is_pruned() ? 32 : 36); }

// Each MaybePruned part is a variant index plus either a digest or its value. A journal value is a
// count and its bytes; an assumption list is a count plus, per entry, an index and either 32 bytes
// (pruned) or 64 (two digests). A 5-byte journal with one unpruned entry gives 4+8+5 + 4+8+4+64 =
// 97.
uint64_t size_output(const Output& o) {
  uint64_t n = kIndexBytes + (o.journal.is_pruned() ? kDigestBytes : kCountBytes + o.journal.value_if()->size());
  n += kIndexBytes;
  if (o.assumptions.is_pruned()) {
    n += kDigestBytes;
  } else {
    n += kCountBytes;
    for (const auto& e : o.assumptions.value_if()->entries) n += kIndexBytes + (e.is_pruned() ? 32 : 64);
  }
  return n;
}

// A value claim is sized by the full claim function; the Unknown overload below is a fixed 36
// because such claims are always written pruned.
uint64_t size_claim_part(const MaybePruned<ReceiptClaim>& c) {
  return kIndexBytes + (c.is_pruned() ? kDigestBytes : serialized_size_receipt_claim(*c.value_if()));
}
uint64_t size_claim_part(const MaybePruned<Unknown>&) { return kIndexBytes + kDigestBytes; }

// Follows write_segment: the seal as a count and 4 bytes per word, the u32 index, the hash name's
// count and bytes, the parameters digest, then the claim.
uint64_t size_segment(const SegmentReceipt& s) {
  return kCountBytes + 4 * uint64_t(s.seal.size()) + 4 + kCountBytes + s.hashfn.size() + kDigestBytes +
         serialized_size_receipt_claim(s.claim);
}

// Declared ahead because composites hold inner receipts and an inner receipt may itself be a
// composite.
template <typename C>
uint64_t size_inner(const InnerReceipt<C>& inner);

// Variant index, segment count, each segment, assumption count, each assumption receipt, then the
// parameters digest.
uint64_t size_composite(const CompositeReceipt& c) {
  uint64_t n = kIndexBytes + kCountBytes;
  for (const auto& s : c.segments) n += size_segment(s);
  n += kCountBytes;
  for (const auto& a : c.assumption_receipts) n += size_inner(a);
  return n + kDigestBytes;
}

template <typename C>
uint64_t size_inner(const InnerReceipt<C>& inner) {
  return visit_kind(
      [](const auto& r) -> uint64_t {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          return size_composite(r);
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>) {
          // Succinct receipts are the seal words, control id, claim part, hash name and
          // parameters, then the Merkle proof as a u32 index, a count and 32 bytes per digest.
          return kIndexBytes + kCountBytes + 4 * uint64_t(r.seal.size()) + kDigestBytes + size_claim_part(r.claim) +
                 kCountBytes + r.hashfn.size() + kDigestBytes + 4 + kCountBytes +
                 kDigestBytes * r.control_inclusion_proof.digests.size();
        } else if constexpr (std::is_same_v<R, Groth16Receipt<C>>) {
          // The Groth16 seal is a byte string, so its elements take one byte each.
          return kIndexBytes + kCountBytes + r.seal.size() + size_claim_part(r.claim) + kDigestBytes;
        } else {
          // The remaining kind holds only a claim part, as read_inner builds a FakeReceipt from
          // one.
          return kIndexBytes + size_claim_part(r.claim);
        }
      },
      inner);
}

}  // namespace

void serialize_digest(ByteWriter& w, const Digest& d) { w.digest(d); }

void serialize_maybe_pruned_system_state(ByteWriter& w, const MaybePruned<SystemState>& s) {
  receipt_schema::write_mp_state(w, s);
}
void serialize_output(ByteWriter& w, const Output& o) { receipt_schema::write_output(w, o); }
void serialize_receipt_claim(ByteWriter& w, const ReceiptClaim& c) { receipt_schema::write_claim(w, c); }
void serialize_maybe_pruned_claim(ByteWriter& w, const MaybePruned<ReceiptClaim>& c) {
  receipt_schema::write_claim_part(w, c);
}
void serialize_merkle_proof(ByteWriter& w, const MerkleProof& p) { receipt_schema::write_merkle_proof(w, p); }

void serialize_composite_receipt(ByteWriter& w, const CompositeReceipt& c) {
  // The variant index is written here because the schema's body writers leave it to the caller.
  w.variant(InnerReceipt<Unknown>::kComposite);
  receipt_schema::write_composite_body(w, c);
}
void serialize_succinct_receipt(ByteWriter& w, const SuccinctReceipt<Unknown>& r) {
  w.variant(InnerReceipt<Unknown>::kSuccinct);
  receipt_schema::write_succinct_body(w, r);
}
void serialize_groth16_receipt(ByteWriter& w, const Groth16Receipt<Unknown>& r) {
  w.variant(InnerReceipt<Unknown>::kGroth16);
  receipt_schema::write_groth16_body(w, r);
}
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<Unknown>& inner) {
  receipt_schema::write_inner(w, inner);
}
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<ReceiptClaim>& inner) {
  receipt_schema::write_inner(w, inner);
}

std::vector<uint8_t> serialize_receipt(const Receipt& receipt) {
  std::vector<uint8_t> out;
  // Reserving the computed size lets the writes fill the buffer without reallocating.
  out.reserve(serialized_size_receipt(receipt));
  ByteWriter w(out);
  receipt_schema::write_receipt(w, receipt);
  return out;
}

std::vector<uint8_t> serialize_inner_receipt_exact(const InnerReceipt<Unknown>& inner) {
  std::vector<uint8_t> out;
  out.reserve(serialized_size_inner_receipt(inner));
  ByteWriter w(out);
  receipt_schema::write_inner(w, inner);
  return out;
}

uint64_t serialized_size_receipt_claim(const ReceiptClaim& c) {
  uint64_t n = size_state(c.pre) + size_state(c.post);
  // Only exit kinds with a user code carry the extra u32.
  n += kIndexBytes + (c.exit_code.has_user_code() ? 4 : 0);
  // A present input never encodes; its value form is just the absent option tag, one byte.
  n += c.input.is_pruned() ? kIndexBytes + kDigestBytes : kIndexBytes + 1;
  // Output takes one of three forms: pruned (index and digest), present (index, tag 1 and the
  // output), or absent (index and tag 0).
  if (c.output.is_pruned())
    n += kIndexBytes + kDigestBytes;
  else if (const auto& o = *c.output.value_if())
    n += kIndexBytes + 1 + size_output(*o);
  else
    n += kIndexBytes + 1;
  return n;
}

uint64_t serialized_size_inner_receipt(const InnerReceipt<Unknown>& inner) { return size_inner(inner); }
uint64_t serialized_size_inner_receipt(const InnerReceipt<ReceiptClaim>& inner) { return size_inner(inner); }

uint64_t serialized_size_receipt(const Receipt& receipt) {
  // Inner receipt, journal as a count and bytes, then the metadata's parameters digest, in the
  // order write_receipt uses.
  return size_inner(receipt.inner) + kCountBytes + receipt.journal.bytes.size() + kDigestBytes;
}

ByteResult<Digest> deserialize_digest(ByteReader& r) { return r.digest(); }
ByteResult<std::vector<uint8_t>> deserialize_byte_vec(ByteReader& r) { return r.bytes(); }
// The marker is a variant index below 2; any other value is an error.
ByteResult<bool> deserialize_maybe_pruned_tag(ByteReader& r) { return receipt_schema::read_mp_tag(r); }
ByteResult<MaybePruned<SystemState>> deserialize_maybe_pruned_system_state(ByteReader& r) {
  return receipt_schema::read_mp_state(r);
}
ByteResult<MaybePruned<Unknown>> deserialize_maybe_pruned_unknown(ByteReader& r) {
  return receipt_schema::read_mp_unknown(r);
}
ByteResult<std::optional<Output>> deserialize_option_output(ByteReader& r) {
  return receipt_schema::read_option_output(r);
}
ByteResult<ReceiptClaim> deserialize_receipt_claim(ByteReader& r) { return receipt_schema::read_claim(r); }
ByteResult<MerkleProof> deserialize_merkle_proof(ByteReader& r) { return receipt_schema::read_merkle_proof(r); }

// An assumption receipt sits inside one composite receipt.
ByteResult<InnerReceipt<Unknown>> deserialize_inner_assumption_receipt(ByteReader& r) {
  // Depth 1 counts the composite around it, so the nesting limit in read_composite applies as it
  // would inside one.
  return receipt_schema::read_inner<Unknown>(r, 1);
}
ByteResult<CompositeReceipt> deserialize_composite_receipt(ByteReader& r) {
  // The nesting count starts at zero, as for a composite with none around it.
  return receipt_schema::read_composite(r, 0);
}
ByteResult<Receipt> deserialize_receipt(ByteReader& r) { return receipt_schema::read_receipt(r); }

ByteResult<Receipt> deserialize_receipt_from_bytes(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  // Trailing bytes are checked only after a successful read, so a decode error is reported ahead
  // of trailing data.
  auto receipt = deserialize_receipt(r);
  // For a 100-byte input whose receipt takes 90 bytes, the error names byte 90.
  if (receipt && r.remaining() != 0)
    return ByteCodecError::message("trailing data after the receipt at byte " +
                                   std::to_string(bytes.size() - r.remaining()));
  return receipt;
}

}  // namespace ornix
