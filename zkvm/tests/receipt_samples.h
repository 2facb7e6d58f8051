// Small receipts and claims of every kind, shared by the codec and verification tests.
#pragma once

#include <cstdint>
#include <vector>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/receipt_claim.h"
#include "zkvm/receipt/receipt.h"

namespace ornix::testing {

// Repeats b in every byte of a word and adds the word's index, so each b gives its own words[0].
// For example, b=2 gives words 0x02020202 through 0x02020209.
inline Digest digest_of_byte(uint8_t b) {
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = 0x01010101u * b + uint32_t(i);
  return d;
}

inline SystemState state(uint32_t pc, uint8_t root) { return SystemState{pc, digest_of_byte(root)}; }

inline MaybePruned<SystemState> state_value(uint32_t pc, uint8_t root) {
  return MaybePruned<SystemState>::from_value(state(pc, root));
}

// The journal and the assumption list are both full values, never pruned digests.
inline Output output_with(std::vector<uint8_t> journal, std::vector<MaybePruned<Assumption>> assumptions = {}) {
  return Output{MaybePruned<std::vector<uint8_t>>::from_value(std::move(journal)),
                MaybePruned<Assumptions>::from_value(Assumptions{std::move(assumptions)})};
}

// A claim using every form: values, pruned parts, a present output with assumptions.
inline ReceiptClaim rich_claim() {
  // One assumption in full and one pruned, so both forms of a list entry get encoded.
  std::vector<MaybePruned<Assumption>> assumptions = {
      MaybePruned<Assumption>::from_value(Assumption{digest_of_byte(7), digest_of_byte(8)}),
      MaybePruned<Assumption>::from_digest(digest_of_byte(9)),
  };
  // Pre state as a value, post state pruned, a paused exit with code 5, the input pruned and the
  // output present.
  return ReceiptClaim{state_value(0x1000, 1), MaybePruned<SystemState>::from_digest(digest_of_byte(2)),
                      ExitCode::paused(5), MaybePruned<std::optional<ClaimInput>>::from_digest(digest_of_byte(3)),
                      present_output(output_with({1, 2, 3, 250}, std::move(assumptions)))};
}

// A segment claim that ends by a system split and passes its post state on.
inline ReceiptClaim split_claim(MaybePruned<SystemState> pre, uint8_t post_root) {
  // Input and output are absent, unlike rich_claim, whose input is pruned and whose output is
  // present.
  return ReceiptClaim{std::move(pre), state_value(0x2000, post_root), ExitCode::system_split(), absent_input(),
                      absent_output()};
}

inline SegmentReceipt segment(ReceiptClaim claim, uint32_t index = 0) {
  // The seal words run from small values up to 0xFFFFFFFF, the largest 32-bit value.
  return SegmentReceipt{{1, 2, 0x78000000, 0xFFFFFFFF}, index, "poseidon2", digest_of_byte(0x40), std::move(claim)};
}

inline MerkleProof proof() { return MerkleProof{5, {digest_of_byte(0x50), digest_of_byte(0x51)}}; }

template <typename C>
SuccinctReceipt<C> succinct(MaybePruned<C> claim) {
  return SuccinctReceipt<C>{{9, 8, 7}, digest_of_byte(0x60), std::move(claim), "sha-256", digest_of_byte(0x61), proof()};
}

template <typename C>
Groth16Receipt<C> groth16(MaybePruned<C> claim) {
  // The seal bytes include 0 and 0xFF, both ends of a byte's range.
  return Groth16Receipt<C>{{0, 1, 0xFE, 0xFF}, std::move(claim), digest_of_byte(0x70)};
}

// A claim of unknown type exists here only as a digest.
inline MaybePruned<Unknown> unknown(uint8_t b) { return MaybePruned<Unknown>::from_digest(digest_of_byte(b)); }

// A composite receipt whose assumption list holds each assumption kind, one nested composite.
inline CompositeReceipt composite_with_assumptions() {
  // nested is itself a composite with one segment at index 3 and its own verifier parameters, so
  // the assumption list reaches a composite inside a composite.
  CompositeReceipt nested{{segment(rich_claim(), 3)}, {}, digest_of_byte(0x31)};
  CompositeReceipt c;
  c.segments = {segment(split_claim(state_value(0x100, 1), 2), 0), segment(rich_claim(), 1)};
  // One assumption receipt of each inner kind: composite, succinct, Groth16 and fake.
  c.assumption_receipts = {
      InnerReceipt<Unknown>{std::move(nested)},
      InnerReceipt<Unknown>{succinct(unknown(0x21))},
      InnerReceipt<Unknown>{groth16(unknown(0x22))},
      InnerReceipt<Unknown>{FakeReceipt<Unknown>{unknown(0x23)}},
  };
  c.verifier_parameters = digest_of_byte(0x30);
  return c;
}

// One receipt of each kind, with a journal and metadata.
inline std::vector<Receipt> receipts_of_every_kind() {
  // The journal ends in a zero byte.
  const Journal journal{{0xDE, 0xAD, 0xBE, 0xEF, 0}};
  const ReceiptMetadata metadata{digest_of_byte(0x80)};
  const auto claim = MaybePruned<ReceiptClaim>::from_value(rich_claim());
  const auto pruned = MaybePruned<ReceiptClaim>::from_digest(digest_of_byte(0x81));
  // Eight receipts: a full and an empty composite, plus each other inner kind with a full and a
  // pruned claim. Several have an empty journal and the last has default metadata, so empty values
  // are encoded too.
  return {
      Receipt{InnerReceipt<ReceiptClaim>{composite_with_assumptions()}, journal, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{CompositeReceipt{}}, Journal{}, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{succinct(claim)}, journal, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{succinct(pruned)}, journal, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{groth16(claim)}, journal, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{groth16(pruned)}, Journal{}, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{claim}}, journal, metadata},
      Receipt{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{pruned}}, Journal{}, ReceiptMetadata{}},
  };
}

}  // namespace ornix::testing
