#include "zkvm/codec/receipt_words.h"

namespace ornix {
namespace {

using Err = WordCodecError;

// Writers.

void write_state(WordWriter& w, const SystemState& s) {
  w.u32(s.pc);
  w.digest(s.merkle_root);
}

template <typename T, typename F>
void write_mp(WordWriter& w, const MaybePruned<T>& part, F write_value) {
  if (const Digest* d = part.pruned_if()) {
    w.variant(1);
    w.digest(*d);
  } else {
    w.variant(0);
    write_value(*part.value_if());
  }
}

void write_exit_code(WordWriter& w, const ExitCode& e) {
  w.variant(static_cast<uint32_t>(e.kind));
  if (e.has_user_code()) w.u32(e.user);
}

void write_output(WordWriter& w, const Output& o) {
  write_mp(w, o.journal, [&](const std::vector<uint8_t>& j) { w.bytes(j); });
  write_mp(w, o.assumptions, [&](const Assumptions& list) {
    w.count(list.entries.size());
    for (const auto& entry : list.entries)
      write_mp(w, entry, [&](const Assumption& a) {
        w.digest(a.claim);
        w.digest(a.control_root);
      });
  });
}

void write_claim_part(WordWriter& w, const MaybePruned<ReceiptClaim>& claim) {
  write_mp(w, claim, [&](const ReceiptClaim& c) { write_receipt_claim(w, c); });
}
void write_claim_part(WordWriter& w, const MaybePruned<Unknown>& claim) {
  w.variant(1);
  w.digest(*claim.pruned_if());
}

void write_merkle_proof(WordWriter& w, const MerkleProof& p) {
  w.u32(p.index);
  w.count(p.digests.size());
  for (const Digest& d : p.digests) w.digest(d);
}

void write_segment(WordWriter& w, const SegmentReceipt& s) {
  w.words(s.seal);
  w.u32(s.index);
  w.string(s.hashfn);
  w.digest(s.verifier_parameters);
  write_receipt_claim(w, s.claim);
}

void write_composite(WordWriter& w, const CompositeReceipt& c) {
  w.count(c.segments.size());
  for (const auto& s : c.segments) write_segment(w, s);
  w.count(c.assumption_receipts.size());
  for (const auto& a : c.assumption_receipts) write_inner_receipt(w, a);
  w.digest(c.verifier_parameters);
}

template <typename C>
void write_inner(WordWriter& w, const InnerReceipt<C>& inner) {
  w.variant(static_cast<uint32_t>(inner.kind.index()));
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          write_composite(w, r);
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>) {
          w.words(r.seal);
          w.digest(r.control_id);
          write_claim_part(w, r.claim);
          w.string(r.hashfn);
          w.digest(r.verifier_parameters);
          write_merkle_proof(w, r.control_inclusion_proof);
        } else if constexpr (std::is_same_v<R, Groth16Receipt<C>>) {
          w.bytes(r.seal);
          write_claim_part(w, r.claim);
          w.digest(r.verifier_parameters);
        } else {
          write_claim_part(w, r.claim);
        }
      },
      inner.kind);
}

// Readers.

WordResult<SystemState> read_state(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t pc, r.u32());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return SystemState{pc, root};
}

// The MaybePruned marker: false for Value, true for Pruned.
WordResult<bool> read_mp_marker(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(2));
  return v == 1;
}

template <typename T, typename F>
WordResult<MaybePruned<T>> read_mp(WordReader& r, F read_value) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, read_mp_marker(r));
  if (pruned) {
    ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
    return MaybePruned<T>::from_digest(d);
  }
  ORNIX_ASSIGN_OR_RETURN(T value, read_value());
  return MaybePruned<T>::from_value(std::move(value));
}

// A value of a type without variants never decodes.
Err read_uninhabited(WordReader& r) {
  auto v = r.variant(0);
  return std::move(v).error();
}

WordResult<ExitCode> read_exit_code(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(ExitCode::kVariants));
  ExitCode e{static_cast<ExitCode::Kind>(v), 0};
  if (e.has_user_code()) {
    ORNIX_ASSIGN_OR_RETURN(e.user, r.u32());
  }
  return e;
}

WordResult<Assumption> read_assumption_value(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(Digest claim, r.digest());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return Assumption{claim, root};
}

WordResult<MaybePruned<Assumption>> read_assumption(WordReader& r) {
  return read_mp<Assumption>(r, [&] { return read_assumption_value(r); });
}

WordResult<Assumptions> read_assumption_list(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, r.count());
  Assumptions list;
  list.entries.reserve(reserve_cap<MaybePruned<Assumption>>(n));
  for (uint32_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto entry, read_assumption(r));
    list.entries.push_back(std::move(entry));
  }
  return list;
}

WordResult<Output> read_output(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto journal, read_mp<std::vector<uint8_t>>(r, [&] { return r.bytes(); }));
  ORNIX_ASSIGN_OR_RETURN(auto assumptions, read_mp<Assumptions>(r, [&] { return read_assumption_list(r); }));
  return Output{std::move(journal), std::move(assumptions)};
}

// The value form of an input: only the absent tag decodes.
WordResult<std::optional<ClaimInput>> read_input_value(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (present) return read_uninhabited(r);
  return std::optional<ClaimInput>();
}

WordResult<std::optional<Output>> read_output_value(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (!present) return std::optional<Output>();
  ORNIX_ASSIGN_OR_RETURN(Output o, read_output(r));
  return std::optional<Output>(std::move(o));
}

WordResult<MaybePruned<ReceiptClaim>> read_claim_part(WordReader& r, const ReceiptClaim*) {
  return read_mp<ReceiptClaim>(r, [&] { return read_receipt_claim(r); });
}
WordResult<MaybePruned<Unknown>> read_claim_part(WordReader& r, const Unknown*) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, read_mp_marker(r));
  if (!pruned) return read_uninhabited(r);
  ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
  return MaybePruned<Unknown>::from_digest(d);
}

WordResult<MerkleProof> read_merkle_proof(WordReader& r) {
  MerkleProof p;
  ORNIX_ASSIGN_OR_RETURN(p.index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, r.count());
  p.digests.reserve(reserve_cap<Digest>(n));
  for (uint32_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
    p.digests.push_back(d);
  }
  return p;
}

WordResult<SegmentReceipt> read_segment(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto seal, r.words());
  ORNIX_ASSIGN_OR_RETURN(uint32_t index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.string());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim claim, read_receipt_claim(r));
  return SegmentReceipt{std::move(seal), index, std::move(hashfn), params, std::move(claim)};
}

template <typename C>
WordResult<InnerReceipt<C>> read_inner(WordReader& r, size_t depth);

WordResult<CompositeReceipt> read_composite(WordReader& r, size_t depth) {
  if (depth >= kMaxCompositeNesting)
    return Err::custom("composite receipts nested more than " + std::to_string(kMaxCompositeNesting) + " deep");
  CompositeReceipt c;
  ORNIX_ASSIGN_OR_RETURN(uint32_t segments, r.count());
  c.segments.reserve(reserve_cap<SegmentReceipt>(segments));
  for (uint32_t i = 0; i < segments; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto s, read_segment(r));
    c.segments.push_back(std::move(s));
  }
  ORNIX_ASSIGN_OR_RETURN(uint32_t assumptions, r.count());
  c.assumption_receipts.reserve(reserve_cap<InnerReceipt<Unknown>>(assumptions));
  for (uint32_t i = 0; i < assumptions; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto a, read_inner<Unknown>(r, depth + 1));
    c.assumption_receipts.push_back(std::move(a));
  }
  ORNIX_ASSIGN_OR_RETURN(c.verifier_parameters, r.digest());
  return c;
}

template <typename C>
WordResult<InnerReceipt<C>> read_inner(WordReader& r, size_t depth) {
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
      ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.string());
      ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
      ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, read_merkle_proof(r));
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

}  // namespace

void write_receipt_claim(WordWriter& w, const ReceiptClaim& c) {
  write_mp(w, c.pre, [&](const SystemState& s) { write_state(w, s); });
  write_mp(w, c.post, [&](const SystemState& s) { write_state(w, s); });
  write_exit_code(w, c.exit_code);
  write_mp(w, c.input, [&](const std::optional<ClaimInput>&) { w.option_tag(false); });
  write_mp(w, c.output, [&](const std::optional<Output>& o) {
    w.option_tag(o.has_value());
    if (o) write_output(w, *o);
  });
}

WordResult<ReceiptClaim> read_receipt_claim(WordReader& r) {
  ORNIX_ASSIGN_OR_RETURN(auto pre, read_mp<SystemState>(r, [&] { return read_state(r); }));
  ORNIX_ASSIGN_OR_RETURN(auto post, read_mp<SystemState>(r, [&] { return read_state(r); }));
  ORNIX_ASSIGN_OR_RETURN(ExitCode exit_code, read_exit_code(r));
  ORNIX_ASSIGN_OR_RETURN(auto input, read_mp<std::optional<ClaimInput>>(r, [&] { return read_input_value(r); }));
  ORNIX_ASSIGN_OR_RETURN(auto output, read_mp<std::optional<Output>>(r, [&] { return read_output_value(r); }));
  return ReceiptClaim{std::move(pre), std::move(post), exit_code, std::move(input), std::move(output)};
}

void write_inner_receipt(WordWriter& w, const InnerReceipt<ReceiptClaim>& inner) { write_inner(w, inner); }
void write_inner_receipt(WordWriter& w, const InnerReceipt<Unknown>& inner) { write_inner(w, inner); }

std::vector<uint32_t> receipt_to_words(const Receipt& receipt) {
  std::vector<uint32_t> out;
  out.reserve(408);
  WordWriter w(out);
  write_inner_receipt(w, receipt.inner);
  w.bytes(receipt.journal.bytes);
  w.digest(receipt.metadata.verifier_parameters);
  return out;
}

WordResult<Receipt> receipt_from_words(std::span<const uint32_t> words) {
  WordReader r(words);
  ORNIX_ASSIGN_OR_RETURN(auto inner, read_inner<ReceiptClaim>(r, 0));
  ORNIX_ASSIGN_OR_RETURN(auto journal, r.bytes());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  return Receipt{std::move(inner), Journal{std::move(journal)}, ReceiptMetadata{params}};
}

WordResult<std::array<uint8_t, 32>> journal_decode_bytes32(const Journal& journal) {
  const auto& b = journal.bytes;
  if (b.size() % 4 != 0)
    return Err::custom("invalid value: journal of " + std::to_string(b.size()) +
                       " bytes, expected a whole number of 32-bit words");
  std::vector<uint32_t> words(b.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
  WordReader r(words);
  return r.byte_array<32>();
}

}  // namespace ornix
