// The parameter records a receipt is verified against, and their digests. A receipt carries
// the digest of the record of its kind in `verifier_parameters`.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <span>

#include "zkp/verify/protocol_info.h"
#include "zkp/verify/read_iop.h"
#include "core/digest.h"
#include "zkvm/claim/maybe_pruned.h"

namespace ornix {

// kProofSystemInfo is the transcript's own (read_iop.h).
inline constexpr ProtocolInfo kRv32imCircuitInfo("RV32IM:v2rev2___");
inline constexpr ProtocolInfo kRecursionCircuitInfo("RECURSION:rev1v1");

struct SegmentReceiptVerifierParameters {
  std::set<Digest> control_ids;  // ordered by the Digest order
  ProtocolInfo proof_system_info;
  ProtocolInfo circuit_info;
  bool operator==(const SegmentReceiptVerifierParameters&) const = default;
};

struct SuccinctReceiptVerifierParameters {
  Digest control_root;
  std::optional<Digest> inner_control_root;  // absent: the same as control_root
  ProtocolInfo proof_system_info;
  ProtocolInfo circuit_info;
  bool operator==(const SuccinctReceiptVerifierParameters&) const = default;
};

// A BN254 Groth16 verifying key. The key and its pairing check live with the Groth16 receipts;
// this interface is what receipt verification needs of them.
class Groth16VerifyingKey {
 public:
  enum class Outcome { kValid, kCannotPrepare, kInvalidProof };

  virtual ~Groth16VerifyingKey() = default;
  // The tagged digest of the key.
  virtual Digest digest() const = 0;
  // Prepares the verifier from the seal and the public inputs, then runs the pairing check.
  virtual Outcome verify(std::span<const uint8_t> seal, const Digest& control_root, const Digest& claim_digest,
                         const Digest& bn254_control_id) const = 0;
};

struct Groth16ReceiptVerifierParameters {
  std::shared_ptr<const Groth16VerifyingKey> verifying_key;  // never null
  Digest control_root;
  Digest bn254_control_id;
};

struct CompositeReceiptVerifierParameters {
  MaybePruned<SegmentReceiptVerifierParameters> segment;
  MaybePruned<SuccinctReceiptVerifierParameters> succinct;
  MaybePruned<Groth16ReceiptVerifierParameters> groth16;
};

// tagged_fold("ornix.ControlIdSet", ids in ascending order).
Digest control_id_set_digest(const std::set<Digest>& ids);

Digest digest_of(const SegmentReceiptVerifierParameters& p);
Digest digest_of(const SuccinctReceiptVerifierParameters& p);
Digest digest_of(const Groth16ReceiptVerifierParameters& p);
Digest digest_of(const CompositeReceiptVerifierParameters& p);

}  // namespace ornix
