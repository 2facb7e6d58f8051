// The receipt structure walked once for every codec. Each walk is a template over the codec's
// writer or reader, which supplies the primitives (u32, count, variant, option_tag, digest,
// bytes, words, text); the codec's own `ReceiptCodec<Reader>` specialization names its result
// type and how it builds an error from a message. Only the codec sources include this file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zkvm/receipt/receipt.h"

namespace ornix::receipt_schema {

// Specialized by each codec for its reader:
//   template <typename T> using Result = ...;  static Error message(std::string text);
//   static Error end();  (the input ended)
//   static constexpr size_t kVariant, kCount, kU32, kTag, kDigest;  (units of each primitive)
template <typename Reader>
struct ReceiptCodec;

template <typename Reader, typename T>
using Result = typename ReceiptCodec<Reader>::template Result<T>;

// Writers.

template <typename W, typename T, typename F>
void write_mp(W& w, const MaybePruned<T>& part, F write_value) {
  if (const Digest* d = part.pruned_if()) {
    w.variant(1);
    w.digest(*d);
  } else {
    w.variant(0);
    write_value(*part.value_if());
  }
}

template <typename W>
void write_state(W& w, const SystemState& s) {
  w.u32(s.pc);
  w.digest(s.merkle_root);
}

template <typename W>
void write_mp_state(W& w, const MaybePruned<SystemState>& s) {
  write_mp(w, s, [&](const SystemState& v) { write_state(w, v); });
}

template <typename W>
void write_exit_code(W& w, const ExitCode& e) {
  w.variant(static_cast<uint32_t>(e.kind));
  if (e.has_user_code()) w.u32(e.user);
}

template <typename W>
void write_output(W& w, const Output& o) {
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

template <typename W>
void write_claim(W& w, const ReceiptClaim& c) {
  write_mp_state(w, c.pre);
  write_mp_state(w, c.post);
  write_exit_code(w, c.exit_code);
  write_mp(w, c.input, [&](const std::optional<ClaimInput>&) { w.option_tag(false); });
  write_mp(w, c.output, [&](const std::optional<Output>& o) {
    w.option_tag(o.has_value());
    if (o) write_output(w, *o);
  });
}

template <typename W>
void write_claim_part(W& w, const MaybePruned<ReceiptClaim>& claim) {
  write_mp(w, claim, [&](const ReceiptClaim& c) { write_claim(w, c); });
}
// An unknown claim has no value form: it is always pruned.
template <typename W>
void write_claim_part(W& w, const MaybePruned<Unknown>& claim) {
  w.variant(1);
  w.digest(*claim.pruned_if());
}

template <typename W>
void write_merkle_proof(W& w, const MerkleProof& p) {
  w.u32(p.index);
  w.count(p.digests.size());
  for (const Digest& d : p.digests) w.digest(d);
}

template <typename W>
void write_segment(W& w, const SegmentReceipt& s) {
  w.words(s.seal);
  w.u32(s.index);
  w.text(s.hashfn);
  w.digest(s.verifier_parameters);
  write_claim(w, s.claim);
}

template <typename W, typename C>
void write_inner(W& w, const InnerReceipt<C>& inner);

// The bodies below follow the variant index, which the caller writes.
template <typename W>
void write_composite_body(W& w, const CompositeReceipt& c) {
  w.count(c.segments.size());
  for (const auto& s : c.segments) write_segment(w, s);
  w.count(c.assumption_receipts.size());
  for (const auto& a : c.assumption_receipts) write_inner(w, a);
  w.digest(c.verifier_parameters);
}

template <typename W, typename C>
void write_succinct_body(W& w, const SuccinctReceipt<C>& r) {
  w.words(r.seal);
  w.digest(r.control_id);
  write_claim_part(w, r.claim);
  w.text(r.hashfn);
  w.digest(r.verifier_parameters);
  write_merkle_proof(w, r.control_inclusion_proof);
}

template <typename W, typename C>
void write_groth16_body(W& w, const Groth16Receipt<C>& r) {
  w.bytes(r.seal);
  write_claim_part(w, r.claim);
  w.digest(r.verifier_parameters);
}

template <typename W, typename C>
void write_inner(W& w, const InnerReceipt<C>& inner) {
  w.variant(static_cast<uint32_t>(inner.kind.index()));
  visit_kind(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          write_composite_body(w, r);
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<C>>) {
          write_succinct_body(w, r);
        } else if constexpr (std::is_same_v<R, Groth16Receipt<C>>) {
          write_groth16_body(w, r);
        } else {
          write_claim_part(w, r.claim);
        }
      },
      inner);
}

template <typename W>
void write_receipt(W& w, const Receipt& receipt) {
  write_inner(w, receipt.inner);
  w.bytes(receipt.journal.bytes);
  w.digest(receipt.metadata.verifier_parameters);
}

// Readers. Each stops at the first error.

// The fewest reader units that a sequence element takes.
template <typename R>
struct MinUnits {
  using K = ReceiptCodec<R>;
  static constexpr size_t kDigest = K::kDigest;
  // A part known by its digest: the marker and the digest (also a pruned assumption).
  static constexpr size_t kPruned = K::kVariant + K::kDigest;
  // A fake receipt of a pruned claim; every other kind takes more.
  static constexpr size_t kInner = K::kVariant + kPruned;
  // A segment receipt: the seal's count, the index, the hash name's count, the parameters, and
  // a claim of pruned states, an exit code and absent input and output.
  static constexpr size_t kSegment =
      2 * K::kCount + K::kU32 + K::kDigest + 2 * kPruned + K::kVariant + 2 * (K::kVariant + K::kTag);
};

// A sequence of `n` elements that each take at least `min_units` (DecodePledges). When the
// count fits, room is reserved for exactly n, so memory follows the input. When it cannot fit,
// the decode is sure to fail: the elements are still read, so that the error is the first one
// in the input as ever, but none is kept, so no count, nested or not, makes the decode hold
// more than the input can fill.
template <typename T, typename R, typename F>
Result<R, std::vector<T>> read_seq(R& r, uint64_t n, size_t min_units, F read_one) {
  const bool keep = r.pledge(n, min_units, r.remaining());
  std::vector<T> out;
  if (keep) out.reserve(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    if (keep) r.release(min_units);
    ORNIX_ASSIGN_OR_RETURN(T element, read_one());
    if (keep) out.push_back(std::move(element));
  }
  return out;
}

// The MaybePruned marker: false for Value, true for Pruned.
template <typename R>
Result<R, bool> read_mp_tag(R& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(2));
  return v == 1;
}

template <typename T, typename R, typename F>
Result<R, MaybePruned<T>> read_mp(R& r, F read_value) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, read_mp_tag(r));
  if (pruned) {
    ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
    return MaybePruned<T>::from_digest(d);
  }
  ORNIX_ASSIGN_OR_RETURN(T value, read_value());
  return MaybePruned<T>::from_value(std::move(value));
}

// A value of a type without variants never decodes: the codec's error for variant index 0.
template <typename R>
auto read_uninhabited(R& r) {
  auto v = r.variant(0);
  return std::move(v).error();
}

template <typename R>
Result<R, SystemState> read_state(R& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t pc, r.u32());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return SystemState{pc, root};
}

template <typename R>
Result<R, MaybePruned<SystemState>> read_mp_state(R& r) {
  return read_mp<SystemState>(r, [&] { return read_state(r); });
}

template <typename R>
Result<R, MaybePruned<Unknown>> read_mp_unknown(R& r) {
  ORNIX_ASSIGN_OR_RETURN(bool pruned, read_mp_tag(r));
  if (!pruned) return read_uninhabited(r);
  ORNIX_ASSIGN_OR_RETURN(Digest d, r.digest());
  return MaybePruned<Unknown>::from_digest(d);
}

template <typename R>
Result<R, ExitCode> read_exit_code(R& r) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, r.variant(ExitCode::kVariants));
  ExitCode e{static_cast<ExitCode::Kind>(v), 0};
  if (e.has_user_code()) {
    ORNIX_ASSIGN_OR_RETURN(e.user, r.u32());
  }
  return e;
}

template <typename R>
Result<R, Assumption> read_assumption_value(R& r) {
  ORNIX_ASSIGN_OR_RETURN(Digest claim, r.digest());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return Assumption{claim, root};
}

template <typename R>
Result<R, Assumptions> read_assumption_list(R& r) {
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  Assumptions list;
  ORNIX_ASSIGN_OR_RETURN(list.entries, read_seq<MaybePruned<Assumption>>(r, n, MinUnits<R>::kPruned, [&] {
                           return read_mp<Assumption>(r, [&] { return read_assumption_value(r); });
                         }));
  return list;
}

template <typename R>
Result<R, Output> read_output(R& r) {
  ORNIX_ASSIGN_OR_RETURN(auto journal, read_mp<std::vector<uint8_t>>(r, [&] { return r.bytes(); }));
  ORNIX_ASSIGN_OR_RETURN(auto assumptions, read_mp<Assumptions>(r, [&] { return read_assumption_list(r); }));
  return Output{std::move(journal), std::move(assumptions)};
}

// The value form of an input: only the absent tag decodes.
template <typename R>
Result<R, std::optional<ClaimInput>> read_input_value(R& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (present) return read_uninhabited(r);
  return std::optional<ClaimInput>();
}

template <typename R>
Result<R, std::optional<Output>> read_option_output(R& r) {
  ORNIX_ASSIGN_OR_RETURN(bool present, r.option_tag());
  if (!present) return std::optional<Output>();
  ORNIX_ASSIGN_OR_RETURN(Output o, read_output(r));
  return std::optional<Output>(std::move(o));
}

template <typename R>
Result<R, ReceiptClaim> read_claim(R& r) {
  ORNIX_ASSIGN_OR_RETURN(auto pre, read_mp_state(r));
  ORNIX_ASSIGN_OR_RETURN(auto post, read_mp_state(r));
  ORNIX_ASSIGN_OR_RETURN(ExitCode exit_code, read_exit_code(r));
  ORNIX_ASSIGN_OR_RETURN(auto input, read_mp<std::optional<ClaimInput>>(r, [&] { return read_input_value(r); }));
  ORNIX_ASSIGN_OR_RETURN(auto output, read_mp<std::optional<Output>>(r, [&] { return read_option_output(r); }));
  return ReceiptClaim{std::move(pre), std::move(post), exit_code, std::move(input), std::move(output)};
}

template <typename C, typename R>
Result<R, MaybePruned<C>> read_claim_part(R& r) {
  if constexpr (std::is_same_v<C, ReceiptClaim>) {
    return read_mp<ReceiptClaim>(r, [&] { return read_claim(r); });
  } else {
    static_assert(std::is_same_v<C, Unknown>);
    return read_mp_unknown(r);
  }
}

template <typename R>
Result<R, MerkleProof> read_merkle_proof(R& r) {
  MerkleProof p;
  ORNIX_ASSIGN_OR_RETURN(p.index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  ORNIX_ASSIGN_OR_RETURN(p.digests, read_seq<Digest>(r, n, MinUnits<R>::kDigest, [&] { return r.digest(); }));
  return p;
}

template <typename R>
Result<R, SegmentReceipt> read_segment(R& r) {
  ORNIX_ASSIGN_OR_RETURN(auto seal, r.words());
  ORNIX_ASSIGN_OR_RETURN(uint32_t index, r.u32());
  ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.text());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim claim, read_claim(r));
  return SegmentReceipt{std::move(seal), index, std::move(hashfn), params, std::move(claim)};
}

template <typename C, typename R>
Result<R, InnerReceipt<C>> read_inner(R& r, size_t depth);

// The payload after the Composite variant index; `depth` counts the composites around it.
template <typename R>
Result<R, CompositeReceipt> read_composite(R& r, size_t depth) {
  if (depth >= kMaxCompositeNesting)
    return ReceiptCodec<R>::message("composite receipts nested more than " + std::to_string(kMaxCompositeNesting) +
                                    " deep");
  CompositeReceipt c;
  ORNIX_ASSIGN_OR_RETURN(uint64_t segments, r.count());
  ORNIX_ASSIGN_OR_RETURN(c.segments,
                         read_seq<SegmentReceipt>(r, segments, MinUnits<R>::kSegment, [&] { return read_segment(r); }));
  ORNIX_ASSIGN_OR_RETURN(uint64_t assumptions, r.count());
  ORNIX_ASSIGN_OR_RETURN(c.assumption_receipts,
                         read_seq<InnerReceipt<Unknown>>(r, assumptions, MinUnits<R>::kInner,
                                                         [&] { return read_inner<Unknown>(r, depth + 1); }));
  ORNIX_ASSIGN_OR_RETURN(c.verifier_parameters, r.digest());
  return c;
}

template <typename C, typename R>
Result<R, InnerReceipt<C>> read_inner(R& r, size_t depth) {
  using Inner = InnerReceipt<C>;
  ORNIX_ASSIGN_OR_RETURN(uint32_t kind, r.variant(Inner::kVariants));
  switch (kind) {
    case Inner::kComposite: {
      ORNIX_ASSIGN_OR_RETURN(auto c, read_composite(r, depth));
      return Inner{std::move(c)};
    }
    case Inner::kSuccinct: {
      ORNIX_ASSIGN_OR_RETURN(auto seal, r.words());
      ORNIX_ASSIGN_OR_RETURN(Digest control_id, r.digest());
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part<C>(r));
      ORNIX_ASSIGN_OR_RETURN(std::string hashfn, r.text());
      ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
      ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, read_merkle_proof(r));
      return Inner{SuccinctReceipt<C>{std::move(seal), control_id, std::move(claim), std::move(hashfn), params,
                                      std::move(proof)}};
    }
    case Inner::kGroth16: {
      ORNIX_ASSIGN_OR_RETURN(auto seal, r.bytes());
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part<C>(r));
      ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
      return Inner{Groth16Receipt<C>{std::move(seal), std::move(claim), params}};
    }
    default: {
      ORNIX_ASSIGN_OR_RETURN(auto claim, read_claim_part<C>(r));
      return Inner{FakeReceipt<C>{std::move(claim)}};
    }
  }
}

template <typename R>
Result<R, Receipt> read_receipt(R& r) {
  ORNIX_ASSIGN_OR_RETURN(auto inner, read_inner<ReceiptClaim>(r, 0));
  ORNIX_ASSIGN_OR_RETURN(auto journal, r.bytes());
  ORNIX_ASSIGN_OR_RETURN(Digest params, r.digest());
  // A doomed decode cannot get here (the input cannot hold what its counts promised); should
  // it, the receipt misses the elements that were not kept.
  if (r.doomed()) return ReceiptCodec<R>::end();
  return Receipt{std::move(inner), Journal{std::move(journal)}, ReceiptMetadata{params}};
}

}  // namespace ornix::receipt_schema
