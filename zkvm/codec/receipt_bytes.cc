#include "zkvm/codec/receipt_bytes.h"

#include "zkvm/codec/word_codec.h"

namespace ornix {
namespace {

using Err = ByteCodecError;

constexpr uint64_t kDigestBytes = 32;
constexpr uint64_t kCountBytes = 8;
constexpr uint64_t kIndexBytes = 4;

// Writers.

template <typename T, typename F>
void write_mp(ByteWriter& w, const MaybePruned<T>& part, F write_value) {
  if (const Digest* d = part.pruned_if()) {
    w.variant(1);
    w.digest(*d);
  } else {
    w.variant(0);
    write_value(*part.value_if());
  }
}

void write_claim_part(ByteWriter& w, const MaybePruned<ReceiptClaim>& c) { serialize_maybe_pruned_claim(w, c); }
void write_claim_part(ByteWriter& w, const MaybePruned<Unknown>& c) {
  w.variant(1);
  w.digest(*c.pruned_if());
}

void write_segment(ByteWriter& w, const SegmentReceipt& s) {
  w.words(s.seal);
  w.u32(s.index);
  w.text(s.hashfn);
  w.digest(s.verifier_parameters);
  serialize_receipt_claim(w, s.claim);
}

template <typename C>
void write_succinct(ByteWriter& w, const SuccinctReceipt<C>& r) {
  w.variant(InnerReceipt<C>::kSuccinct);
  w.words(r.seal);
  w.digest(r.control_id);
  write_claim_part(w, r.claim);
  w.text(r.hashfn);
  w.digest(r.verifier_parameters);
  serialize_merkle_proof(w, r.control_inclusion_proof);
}

template <typename C>
void write_groth16(ByteWriter& w, const Groth16Receipt<C>& r) {
  w.variant(InnerReceipt<C>::kGroth16);
  w.bytes(r.seal);
  write_claim_part(w, r.claim);
  w.digest(r.verifier_parameters);
}

template <typename C>
void write_inner(ByteWriter& w, const InnerReceipt<C>& inner) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          serialize_composite_receipt(w, r);
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>) {
          write_succinct(w, r);
        } else if constexpr (std::is_same_v<R, Groth16Receipt<C>>) {
          write_groth16(w, r);
        } else {
          w.variant(InnerReceipt<C>::kFake);
          write_claim_part(w, r.claim);
        }
      },
      inner.kind);
}

// Sizes.

uint64_t size_state(const MaybePruned<SystemState>& s) { return kIndexBytes + (s.is_pruned() ? 32 : 36); }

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

uint64_t size_claim_part(const MaybePruned<ReceiptClaim>& c) {
  return kIndexBytes + (c.is_pruned() ? kDigestBytes : serialized_size_receipt_claim(*c.value_if()));
}
uint64_t size_claim_part(const MaybePruned<Unknown>&) { return kIndexBytes + kDigestBytes; }

uint64_t size_segment(const SegmentReceipt& s) {
  return kCountBytes + 4 * uint64_t(s.seal.size()) + 4 + kCountBytes + s.hashfn.size() + kDigestBytes +
         serialized_size_receipt_claim(s.claim);
}

template <typename C>
uint64_t size_inner(const InnerReceipt<C>& inner);

uint64_t size_composite(const CompositeReceipt& c) {
  uint64_t n = kIndexBytes + kCountBytes;
  for (const auto& s : c.segments) n += size_segment(s);
  n += kCountBytes;
  for (const auto& a : c.assumption_receipts) n += size_inner(a);
  return n + kDigestBytes;
}

template <typename C>
uint64_t size_inner(const InnerReceipt<C>& inner) {
  return std::visit(
      [](const auto& r) -> uint64_t {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          return size_composite(r);
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>) {
          return kIndexBytes + kCountBytes + 4 * uint64_t(r.seal.size()) + kDigestBytes + size_claim_part(r.claim) +
                 kCountBytes + r.hashfn.size() + kDigestBytes + 4 + kCountBytes +
                 kDigestBytes * r.control_inclusion_proof.digests.size();
        } else if constexpr (std::is_same_v<R, Groth16Receipt<C>>) {
          return kIndexBytes + kCountBytes + r.seal.size() + size_claim_part(r.claim) + kDigestBytes;
        } else {
          return kIndexBytes + size_claim_part(r.claim);
        }
      },
      inner.kind);
}

// Readers.

template <typename T, typename F>
ByteResult<MaybePruned<T>> read_mp(ByteReader& r, F read_value) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, deserialize_maybe_pruned_tag(r));
  if (pruned) {
    ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
    return MaybePruned<T>::from_digest(d);
  }
  ORNIX_ASSIGN_OR_RETURN(T value, read_value());
  return MaybePruned<T>::from_value(std::move(value));
}

// A value of a type without variants never decodes.
Err read_uninhabited(ByteReader& r) {
  auto v = r.variant(0);
  return std::move(v).error();
}

ByteResult<SystemState> read_state(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t pc, r.u32());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return SystemState{pc, root};
}

ByteResult<ExitCode> read_exit_code(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(ExitCode::kVariants));
  ExitCode e{static_cast<ExitCode::Kind>(v), 0};
  if (e.has_user_code()) {
    ORNIX_ASSIGN_OR_RETURN(e.user, r.u32());
  }
  return e;
}

ByteResult<std::optional<ClaimInput>> read_input_value(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (present) return read_uninhabited(r);
  return std::optional<ClaimInput>();
}

ByteResult<Assumption> read_assumption_value(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(Digest claim, r.digest());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return Assumption{claim, root};
}

ByteResult<Assumptions> read_assumption_list(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  Assumptions list;
  list.entries.reserve(reserve_cap<MaybePruned<Assumption>>(n));
  for (uint64_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto entry, read_mp<Assumption>(r, [&] { return read_assumption_value(r); }));
    list.entries.push_back(std::move(entry));
  }
  return list;
}

ByteResult<Output> read_output(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto journal, read_mp<std::vector<uint8_t>>(r, [&] { return r.bytes(); }));
  ORNIX_ASSIGN_OR_RETURN(auto assumptions, read_mp<Assumptions>(r, [&] { return read_assumption_list(r); }));
  return Output{std::move(journal), std::move(assumptions)};
}

ByteResult<MaybePruned<ReceiptClaim>> read_claim_part(ByteReader& r, const ReceiptClaim*) {
  return read_mp<ReceiptClaim>(r, [&] { return deserialize_receipt_claim(r); });
}
ByteResult<MaybePruned<Unknown>> read_claim_part(ByteReader& r, const Unknown*) {
  return deserialize_maybe_pruned_unknown(r);
}

ByteResult<SegmentReceipt> read_segment(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto seal, r.words());
  ORNIX_ASSIGN_OR_RETURN(uint32_t index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.text());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim claim, deserialize_receipt_claim(r));
  return SegmentReceipt{std::move(seal), index, std::move(hashfn), params, std::move(claim)};
}

ByteResult<CompositeReceipt> read_composite(ByteReader& r, size_t depth);

template <typename C>
ByteResult<InnerReceipt<C>> read_inner(ByteReader& r, size_t depth) {
  using Inner = InnerReceipt<C>;
  ORNIX_ASSIGN_OR_RETURN(uint32_t kind, r.variant(Inner::kVariants));
  const C* tag = nullptr;
  switch (kind) {
    case Inner::kComposite: {
      ORNIX_ASSIGN_OR_RETURN(auto c, read_composite(r, depth));
      return Inner{std::move(c)};
    }
    case Inner::kSuccinct: {
      ORNIX_ASSIGN_OR_RETURN(auto seal, r.words());
      ORNIX_ASSIGN_OR_RETURN(Digest control_id, r.digest());
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part(r, tag));
      ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.text());
      ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
      ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, deserialize_merkle_proof(r));
      return Inner{SuccinctReceipt<C>{std::move(seal), control_id, std::move(claim), std::move(hashfn), params,
                                      std::move(proof)}};
    }
    case Inner::kGroth16: {
      ORNIX_ASSIGN_OR_RETURN(auto seal, r.bytes());
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part(r, tag));
      ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
      return Inner{Groth16Receipt<C>{std::move(seal), std::move(claim), params}};
    }
    default: {
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part(r, tag));
      return Inner{FakeReceipt<C>{std::move(claim)}};
    }
  }
}

ByteResult<CompositeReceipt> read_composite(ByteReader& r, size_t depth) {
  if (depth >= kMaxCompositeNesting)
    return Err::message("composite receipts nested more than " + std::to_string(kMaxCompositeNesting) + " deep");
  CompositeReceipt c;
  ORNIX_ASSIGN_OR_RETURN(uint64_t segments, r.count());
  c.segments.reserve(reserve_cap<SegmentReceipt>(segments));
  for (uint64_t i = 0; i < segments; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto s, read_segment(r));
    c.segments.push_back(std::move(s));
  }
  ORNIX_ASSIGN_OR_RETURN(uint64_t assumptions, r.count());
  c.assumption_receipts.reserve(reserve_cap<InnerReceipt<Unknown>>(assumptions));
  for (uint64_t i = 0; i < assumptions; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto a, read_inner<Unknown>(r, depth + 1));
    c.assumption_receipts.push_back(std::move(a));
  }
  ORNIX_ASSIGN_OR_RETURN(c.verifier_parameters, r.digest());
  return c;
}

}  // namespace

void serialize_digest(ByteWriter& w, const Digest& d) { w.digest(d); }

void serialize_maybe_pruned_system_state(ByteWriter& w, const MaybePruned<SystemState>& s) {
  write_mp(w, s, [&](const SystemState& v) {
    w.u32(v.pc);
    w.digest(v.merkle_root);
  });
}

void serialize_output(ByteWriter& w, const Output& o) {
  write_mp(w, o.journal, [&](const std::vector<uint8_t>& j) { w.bytes(j); });
  write_mp(w, o.assumptions, [&](const Assumptions& list) {
    w.count(list.entries.size());
    for (const auto& e : list.entries)
      write_mp(w, e, [&](const Assumption& a) {
        w.digest(a.claim);
        w.digest(a.control_root);
      });
  });
}

void serialize_receipt_claim(ByteWriter& w, const ReceiptClaim& c) {
  serialize_maybe_pruned_system_state(w, c.pre);
  serialize_maybe_pruned_system_state(w, c.post);
  w.variant(static_cast<uint32_t>(c.exit_code.kind));
  if (c.exit_code.has_user_code()) w.u32(c.exit_code.user);
  write_mp(w, c.input, [&](const std::optional<ClaimInput>&) { w.option_tag(false); });
  write_mp(w, c.output, [&](const std::optional<Output>& o) {
    w.option_tag(o.has_value());
    if (o) serialize_output(w, *o);
  });
}

void serialize_maybe_pruned_claim(ByteWriter& w, const MaybePruned<ReceiptClaim>& c) {
  write_mp(w, c, [&](const ReceiptClaim& v) { serialize_receipt_claim(w, v); });
}

void serialize_merkle_proof(ByteWriter& w, const MerkleProof& p) {
  w.u32(p.index);
  w.count(p.digests.size());
  for (const Digest& d : p.digests) w.digest(d);
}

void serialize_composite_receipt(ByteWriter& w, const CompositeReceipt& c) {
  w.variant(InnerReceipt<Unknown>::kComposite);
  w.count(c.segments.size());
  for (const auto& s : c.segments) write_segment(w, s);
  w.count(c.assumption_receipts.size());
  for (const auto& a : c.assumption_receipts) write_inner(w, a);
  w.digest(c.verifier_parameters);
}

void serialize_succinct_receipt(ByteWriter& w, const SuccinctReceipt<Unknown>& r) { write_succinct(w, r); }
void serialize_groth16_receipt(ByteWriter& w, const Groth16Receipt<Unknown>& r) { write_groth16(w, r); }
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<Unknown>& inner) { write_inner(w, inner); }
void serialize_inner_receipt(ByteWriter& w, const InnerReceipt<ReceiptClaim>& inner) { write_inner(w, inner); }

std::vector<uint8_t> serialize_receipt(const Receipt& receipt) {
  std::vector<uint8_t> out;
  out.reserve(serialized_size_receipt(receipt));
  ByteWriter w(out);
  write_inner(w, receipt.inner);
  w.bytes(receipt.journal.bytes);
  w.digest(receipt.metadata.verifier_parameters);
  return out;
}

std::vector<uint8_t> serialize_inner_receipt_exact(const InnerReceipt<Unknown>& inner) {
  std::vector<uint8_t> out;
  out.reserve(serialized_size_inner_receipt(inner));
  ByteWriter w(out);
  write_inner(w, inner);
  return out;
}

uint64_t serialized_size_receipt_claim(const ReceiptClaim& c) {
  uint64_t n = size_state(c.pre) + size_state(c.post);
  n += kIndexBytes + (c.exit_code.has_user_code() ? 4 : 0);
  n += c.input.is_pruned() ? kIndexBytes + kDigestBytes : kIndexBytes + 1;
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
  return size_inner(receipt.inner) + kCountBytes + receipt.journal.bytes.size() + kDigestBytes;
}

ByteResult<Digest> deserialize_digest(ByteReader& r) { return r.digest(); }
ByteResult<std::vector<uint8_t>> deserialize_byte_vec(ByteReader& r) { return r.bytes(); }

ByteResult<bool> deserialize_maybe_pruned_tag(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(2));
  return v == 1;
}

ByteResult<MaybePruned<SystemState>> deserialize_maybe_pruned_system_state(ByteReader& r) {
  return read_mp<SystemState>(r, [&] { return read_state(r); });
}

ByteResult<MaybePruned<Unknown>> deserialize_maybe_pruned_unknown(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, deserialize_maybe_pruned_tag(r));
  if (!pruned) return read_uninhabited(r);
  ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
  return MaybePruned<Unknown>::from_digest(d);
}

ByteResult<std::optional<Output>> deserialize_option_output(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (!present) return std::optional<Output>();
  ORNIX_ASSIGN_OR_RETURN(Output o, read_output(r));
  return std::optional<Output>(std::move(o));
}

ByteResult<ReceiptClaim> deserialize_receipt_claim(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto pre, deserialize_maybe_pruned_system_state(r));
  ORNIX_ASSIGN_OR_RETURN(auto post, deserialize_maybe_pruned_system_state(r));
  ORNIX_ASSIGN_OR_RETURN(ExitCode exit_code, read_exit_code(r));
  ORNIX_ASSIGN_OR_RETURN(auto input, read_mp<std::optional<ClaimInput>>(r, [&] { return read_input_value(r); }));
  ORNIX_ASSIGN_OR_RETURN(auto output, read_mp<std::optional<Output>>(r, [&] { return deserialize_option_output(r); }));
  return ReceiptClaim{std::move(pre), std::move(post), exit_code, std::move(input), std::move(output)};
}

ByteResult<MerkleProof> deserialize_merkle_proof(ByteReader& r) {
  MerkleProof p;
  ORNIX_ASSIGN_OR_RETURN(p.index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  p.digests.reserve(reserve_cap<Digest>(n));
  for (uint64_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
    p.digests.push_back(d);
  }
  return p;
}

ByteResult<InnerReceipt<Unknown>> deserialize_inner_assumption_receipt(ByteReader& r) {
  return read_inner<Unknown>(r, 1);
}

ByteResult<CompositeReceipt> deserialize_composite_receipt(ByteReader& r) { return read_composite(r, 0); }

ByteResult<Receipt> deserialize_receipt(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto inner, read_inner<ReceiptClaim>(r, 0));
  ORNIX_ASSIGN_OR_RETURN(auto journal, r.bytes());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  return Receipt{std::move(inner), Journal{std::move(journal)}, ReceiptMetadata{params}};
}

ByteResult<Receipt> deserialize_receipt_from_bytes(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  return deserialize_receipt(r);
}

}  // namespace ornix
