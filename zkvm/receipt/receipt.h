// The receipt types: a proof by kind together with its claim, the journal and metadata.
// Every receipt owns its parts by value; a composite receipt owns its segment receipts and,
// recursively, its assumption receipts.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/boxed.h"
#include "core/digest.h"
#include "zkvm/claim/maybe_pruned.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

struct MerkleProof {
  uint32_t index = 0;           // position of the proven leaf
  std::vector<Digest> digests;  // sibling subtree roots, leaf level first
  bool operator==(const MerkleProof&) const = default;
};

struct SegmentReceipt {
  std::vector<uint32_t> seal;
  uint32_t index = 0;
  std::string hashfn;
  Digest verifier_parameters;
  ReceiptClaim claim;  // always whole
  bool operator==(const SegmentReceipt&) const = default;
};

template <typename C>
struct SuccinctReceipt {
  std::vector<uint32_t> seal;
  Digest control_id;
  MaybePruned<C> claim;
  std::string hashfn;
  Digest verifier_parameters;
  MerkleProof control_inclusion_proof;
  bool operator==(const SuccinctReceipt&) const = default;
};

template <typename C>
struct Groth16Receipt {
  std::vector<uint8_t> seal;
  MaybePruned<C> claim;
  Digest verifier_parameters;
  bool operator==(const Groth16Receipt&) const = default;
};

// A receipt without a proof, accepted only in dev mode.
template <typename C>
struct FakeReceipt {
  MaybePruned<C> claim;
  bool operator==(const FakeReceipt&) const = default;
};

template <typename C>
struct InnerReceipt;

struct CompositeReceipt {
  std::vector<SegmentReceipt> segments;                    // in run order
  std::vector<InnerReceipt<Unknown>> assumption_receipts;  // prove the run's assumptions
  Digest verifier_parameters;
  bool operator==(const CompositeReceipt&) const;
};

// The receipt body by kind; the variant order is the encoded variant index. The succinct and
// Groth16 kinds are boxed, so that an InnerReceipt takes little more room than the smallest
// encoding of one: a list of many small receipts from outside stays within a small multiple of
// its encoded size.
template <typename C>
struct InnerReceipt {
  enum Index : uint32_t { kComposite = 0, kSuccinct = 1, kGroth16 = 2, kFake = 3 };
  static constexpr uint32_t kVariants = 4;

  std::variant<CompositeReceipt, Boxed<SuccinctReceipt<C>>, Boxed<Groth16Receipt<C>>, FakeReceipt<C>> kind;

  // The receipt of that kind, or null.
  const SuccinctReceipt<C>* succinct_if() const { return unbox_if<kSuccinct>(); }
  SuccinctReceipt<C>* succinct_if() { return unbox_if<kSuccinct>(); }
  const Groth16Receipt<C>* groth16_if() const { return unbox_if<kGroth16>(); }
  Groth16Receipt<C>* groth16_if() { return unbox_if<kGroth16>(); }

  bool operator==(const InnerReceipt&) const = default;

 private:
  template <size_t I>
  auto* unbox_if() const {
    const auto* box = std::get_if<I>(&kind);
    return box ? &**box : nullptr;
  }
  template <size_t I>
  auto* unbox_if() {
    auto* box = std::get_if<I>(&kind);
    return box ? &**box : nullptr;
  }
};

namespace receipt_detail {
// The receipt a kind alternative holds: the box's content, or the alternative itself.
template <typename K>
decltype(auto) unboxed(K& k) {
  if constexpr (is_boxed_v<std::remove_const_t<K>>)
    return (*k);
  else
    return (k);
}
}  // namespace receipt_detail

// std::visit over the receipt of the inner receipt's kind, unboxed: `f` is called with a
// CompositeReceipt, SuccinctReceipt<C>, Groth16Receipt<C> or FakeReceipt<C>.
template <typename F, typename C>
decltype(auto) visit_kind(F&& f, const InnerReceipt<C>& inner) {
  return std::visit([&](const auto& k) -> decltype(auto) { return f(receipt_detail::unboxed(k)); }, inner.kind);
}
// The same over an inner receipt given up: `f` may take the receipt over.
template <typename F, typename C>
decltype(auto) visit_kind(F&& f, InnerReceipt<C>&& inner) {
  return std::visit([&](auto& k) -> decltype(auto) { return f(std::move(receipt_detail::unboxed(k))); }, inner.kind);
}

inline bool CompositeReceipt::operator==(const CompositeReceipt& o) const {
  return segments == o.segments && assumption_receipts == o.assumption_receipts &&
         verifier_parameters == o.verifier_parameters;
}

using AssumptionReceiptInner = InnerReceipt<Unknown>;

struct Journal {
  std::vector<uint8_t> bytes;
  bool operator==(const Journal&) const = default;
};

struct ReceiptMetadata {
  Digest verifier_parameters;
  bool operator==(const ReceiptMetadata&) const = default;
};

struct Receipt {
  InnerReceipt<ReceiptClaim> inner;
  Journal journal;
  ReceiptMetadata metadata;
  bool operator==(const Receipt&) const = default;
};

// Receipts nest through the assumption receipts of composite receipts. Decoders refuse deeper
// nesting than this, so that no receipt from outside can exhaust the stack of the recursive
// walks (decoding, encoding, verification, destruction).
inline constexpr size_t kMaxCompositeNesting = 64;

}  // namespace ornix
