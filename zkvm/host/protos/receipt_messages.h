// The receipt messages: receipts, claims, digests, exit codes and proving results as they
// travel between the client and the server. Field numbers are those of messages.proto. Their
// repeated message fields, which a server's frame may fill with any number of tiny elements,
// keep their elements encoded (pb_repeated.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zkvm/host/protos/pb_codec.h"
#include "zkvm/host/protos/pb_repeated.h"

namespace ornix::pb {

// Each message describes itself as data. kName gives its name, and fields() gives a tuple of Field
// entries, each pairing a field number and name with a member pointer, or Oneof entries that list
// the numbers of a variant's alternatives. Empty has nothing to list and is the payload of two
// ExitCode alternatives.
struct Empty {
  static constexpr const char* kName = "Empty";
  static constexpr auto fields() { return std::tuple<>(); }
  bool operator==(const Empty&) const = default;
};

// The word vector has no fixed length in the message itself.
struct Digest {
  std::vector<uint32_t> words;
  static constexpr const char* kName = "Digest";
  static constexpr auto fields() { return std::tuple{Field{1, "words", &Digest::words}}; }
  bool operator==(const Digest&) const = default;
};

// value defaults to 0. The converters accept 0 and 1 and reject larger values. An absent
// CompatVersion, rather than a zero one, is what they treat as malformed.
struct CompatVersion {
  uint32_t value = 0;
  static constexpr const char* kName = "CompatVersion";
  static constexpr auto fields() { return std::tuple{Field{1, "value", &CompatVersion::value}}; }
  bool operator==(const CompatVersion&) const = default;
};

struct MaybePruned {
  std::variant<std::monostate, Bytes, Digest> kind;  // value (an encoded payload), pruned
  static constexpr const char* kName = "MaybePruned";
  // Alternative 0 is std::monostate for an unset oneof. The numbers 1 and 2 map in order onto the
  // Bytes and Digest alternatives.
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &MaybePruned::kind, {1, 2}}}; }
  bool operator==(const MaybePruned&) const = default;
};

struct ExitCode {
  // Two alternatives share uint32_t and two share Empty, so code must select by index, as in
  // std::get<1>. A type-based std::get<uint32_t> would be ambiguous and does not compile.
  std::variant<std::monostate, uint32_t, uint32_t, Empty, Empty> kind;  // halted, paused, split, limit
  static constexpr const char* kName = "ExitCode";
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &ExitCode::kind, {1, 2, 3, 4}}}; }
  bool operator==(const ExitCode&) const = default;
};

// pc defaults to 0, and merkle_root is optional so an absent root can be told apart from an empty
// one.
struct SystemState {
  uint32_t pc = 0;
  std::optional<Digest> merkle_root;
  static constexpr const char* kName = "SystemState";
  static constexpr auto fields() {
    return std::tuple{Field{1, "pc", &SystemState::pc}, Field{2, "merkle_root", &SystemState::merkle_root}};
  }
  bool operator==(const SystemState&) const = default;
};

// Both parts are MaybePruned, so each can hold an encoded value or a digest.
struct Output {
  std::optional<MaybePruned> journal;
  std::optional<MaybePruned> assumptions;
  static constexpr const char* kName = "Output";
  static constexpr auto fields() {
    return std::tuple{Field{1, "journal", &Output::journal}, Field{2, "assumptions", &Output::assumptions}};
  }
  bool operator==(const Output&) const = default;
};

struct BytesValue {
  Bytes value;
  static constexpr const char* kName = "BytesValue";
  static constexpr auto fields() { return std::tuple{Field{1, "value", &BytesValue::value}}; }
  bool operator==(const BytesValue&) const = default;
};

// A Repeated field, so its elements stay encoded until read.
struct Assumptions {
  Repeated<MaybePruned> inner;
  static constexpr const char* kName = "Assumptions";
  static constexpr auto fields() { return std::tuple{Field{1, "inner", &Assumptions::inner}}; }
  bool operator==(const Assumptions&) const = default;
};

// Both digests are optional, so a message can omit either one.
struct Assumption {
  std::optional<Digest> claim;
  std::optional<Digest> control_root;
  static constexpr const char* kName = "Assumption";
  static constexpr auto fields() {
    return std::tuple{Field{1, "claim", &Assumption::claim}, Field{2, "control_root", &Assumption::control_root}};
  }
  bool operator==(const Assumption&) const = default;
};

// Like Empty, it has no fields and encodes to nothing.
struct Input {
  static constexpr const char* kName = "Input";
  static constexpr auto fields() { return std::tuple<>(); }
  bool operator==(const Input&) const = default;
};

// All five parts are optional messages with field numbers 1 to 5. Four are MaybePruned, and
// exit_code is a full ExitCode.
struct ReceiptClaim {
  std::optional<MaybePruned> pre;
  std::optional<MaybePruned> post;
  std::optional<ExitCode> exit_code;
  std::optional<MaybePruned> input;
  std::optional<MaybePruned> output;
  static constexpr const char* kName = "ReceiptClaim";
  static constexpr auto fields() {
    return std::tuple{Field{1, "pre", &ReceiptClaim::pre}, Field{2, "post", &ReceiptClaim::post},
                      Field{3, "exit_code", &ReceiptClaim::exit_code}, Field{4, "input", &ReceiptClaim::input},
                      Field{5, "output", &ReceiptClaim::output}};
  }
  bool operator==(const ReceiptClaim&) const = default;
};

// Both nonces are raw bytes and value is a 64-bit integer defaulting to 0.
struct Work {
  Bytes nonce_min;
  Bytes nonce_max;
  uint64_t value = 0;
  static constexpr const char* kName = "Work";
  static constexpr auto fields() {
    return std::tuple{Field{1, "nonce_min", &Work::nonce_min}, Field{2, "nonce_max", &Work::nonce_max},
                      Field{3, "value", &Work::value}};
  }
  bool operator==(const Work&) const = default;
};

struct WorkClaim {
  std::optional<MaybePruned> claim;
  std::optional<MaybePruned> work;
  static constexpr const char* kName = "WorkClaim";
  static constexpr auto fields() {
    return std::tuple{Field{1, "claim", &WorkClaim::claim}, Field{2, "work", &WorkClaim::work}};
  }
  bool operator==(const WorkClaim&) const = default;
};

// index defaults to 0. merkle_proof_from_pb converts the Repeated digests one by one in order.
struct MerkleProof {
  uint32_t index = 0;
  Repeated<Digest> digests;
  static constexpr const char* kName = "MerkleProof";
  static constexpr auto fields() {
    return std::tuple{Field{1, "index", &MerkleProof::index}, Field{2, "digests", &MerkleProof::digests}};
  }
  bool operator==(const MerkleProof&) const = default;
};

// Unlike the succinct and Groth16 messages, claim is a full ReceiptClaim here, and hashfn and
// index are plain scalars.
struct SegmentReceipt {
  std::optional<CompatVersion> version;
  Bytes seal;
  uint32_t index = 0;
  std::string hashfn;
  std::optional<ReceiptClaim> claim;
  std::optional<Digest> verifier_parameters;
  static constexpr const char* kName = "SegmentReceipt";
  static constexpr auto fields() {
    return std::tuple{Field{1, "version", &SegmentReceipt::version}, Field{2, "seal", &SegmentReceipt::seal},
                      Field{3, "index", &SegmentReceipt::index}, Field{4, "hashfn", &SegmentReceipt::hashfn},
                      Field{5, "claim", &SegmentReceipt::claim},
                      Field{6, "verifier_parameters", &SegmentReceipt::verifier_parameters}};
  }
  bool operator==(const SegmentReceipt&) const = default;
};

// seal holds the 32-bit seal words packed four bytes each, low byte first. control_inclusion_proof
// is a MerkleProof message.
struct SuccinctReceipt {
  std::optional<CompatVersion> version;
  Bytes seal;
  std::optional<Digest> control_id;
  std::optional<MaybePruned> claim;
  std::optional<MerkleProof> control_inclusion_proof;
  std::string hashfn;
  std::optional<Digest> verifier_parameters;
  static constexpr const char* kName = "SuccinctReceipt";
  static constexpr auto fields() {
    return std::tuple{Field{1, "version", &SuccinctReceipt::version}, Field{2, "seal", &SuccinctReceipt::seal},
                      Field{3, "control_id", &SuccinctReceipt::control_id}, Field{4, "claim", &SuccinctReceipt::claim},
                      Field{5, "control_inclusion_proof", &SuccinctReceipt::control_inclusion_proof},
                      Field{6, "hashfn", &SuccinctReceipt::hashfn},
                      Field{7, "verifier_parameters", &SuccinctReceipt::verifier_parameters}};
  }
  bool operator==(const SuccinctReceipt&) const = default;
};

// The seal bytes are kept exactly as sent; they are not unpacked into words.
struct Groth16Receipt {
  std::optional<CompatVersion> version;
  Bytes seal;
  std::optional<MaybePruned> claim;
  std::optional<Digest> verifier_parameters;
  static constexpr const char* kName = "Groth16Receipt";
  static constexpr auto fields() {
    return std::tuple{Field{1, "version", &Groth16Receipt::version}, Field{2, "seal", &Groth16Receipt::seal},
                      Field{3, "claim", &Groth16Receipt::claim},
                      Field{4, "verifier_parameters", &Groth16Receipt::verifier_parameters}};
  }
  bool operator==(const Groth16Receipt&) const = default;
};

// Only a claim: no version, seal or verifier parameters.
struct FakeReceipt {
  std::optional<MaybePruned> claim;
  static constexpr const char* kName = "FakeReceipt";
  static constexpr auto fields() { return std::tuple{Field{1, "claim", &FakeReceipt::claim}}; }
  bool operator==(const FakeReceipt&) const = default;
};

// Declared ahead because CompositeReceipt holds Repeated<InnerReceipt> while InnerReceipt holds a
// CompositeReceipt inside its variant.
struct InnerReceipt;

struct CompositeReceipt {
  Repeated<SegmentReceipt> segments;
  Repeated<InnerReceipt> assumption_receipts;
  std::optional<Digest> verifier_parameters;
  static constexpr const char* kName = "CompositeReceipt";
  // Only declared here. Its body names InnerReceipt members indirectly and follows once
  // InnerReceipt is complete, and a constexpr auto function cannot be called before that
  // definition.
  static constexpr auto fields();
  bool operator==(const CompositeReceipt&) const;
};

// An unset kind, std::monostate, is what the converters reject as malformed.
struct InnerReceipt {
  // Alternatives in field-number order: composite 1, succinct 2, fake 3, groth16 4.
  std::variant<std::monostate, CompositeReceipt, SuccinctReceipt, FakeReceipt, Groth16Receipt> kind;
  static constexpr const char* kName = "InnerReceipt";
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &InnerReceipt::kind, {1, 2, 3, 4}}}; }
  bool operator==(const InnerReceipt&) const = default;
};

// Field numbers 1 to 3 follow member order, as in the other messages.
constexpr auto CompositeReceipt::fields() {
  return std::tuple{Field{1, "segments", &CompositeReceipt::segments},
                    Field{2, "assumption_receipts", &CompositeReceipt::assumption_receipts},
                    Field{3, "verifier_parameters", &CompositeReceipt::verifier_parameters}};
}
// Defined out of line after InnerReceipt is complete, and compares all three members.
inline bool CompositeReceipt::operator==(const CompositeReceipt& o) const {
  return segments == o.segments && assumption_receipts == o.assumption_receipts &&
         verifier_parameters == o.verifier_parameters;
}

// receipt_from_pb requires both this message and its verifier_parameters.
struct ReceiptMetadata {
  std::optional<Digest> verifier_parameters;
  static constexpr const char* kName = "ReceiptMetadata";
  static constexpr auto fields() {
    return std::tuple{Field{1, "verifier_parameters", &ReceiptMetadata::verifier_parameters}};
  }
  bool operator==(const ReceiptMetadata&) const = default;
};

// version, inner and metadata are optional messages that decoding requires. The journal is plain
// bytes, with no such check.
struct Receipt {
  std::optional<CompatVersion> version;
  std::optional<InnerReceipt> inner;
  Bytes journal;
  std::optional<ReceiptMetadata> metadata;
  static constexpr const char* kName = "Receipt";
  static constexpr auto fields() {
    return std::tuple{Field{1, "version", &Receipt::version}, Field{2, "inner", &Receipt::inner},
                      Field{3, "journal", &Receipt::journal}, Field{4, "metadata", &Receipt::metadata}};
  }
  bool operator==(const Receipt&) const = default;
};

// Five 64-bit counters defaulting to 0, copied field by field in both conversion directions.
struct SessionStats {
  uint64_t segments = 0;
  uint64_t total_cycles = 0;
  uint64_t user_cycles = 0;
  uint64_t paging_cycles = 0;
  uint64_t reserved_cycles = 0;
  static constexpr const char* kName = "SessionStats";
  static constexpr auto fields() {
    return std::tuple{Field{1, "segments", &SessionStats::segments}, Field{2, "total_cycles", &SessionStats::total_cycles},
                      Field{3, "user_cycles", &SessionStats::user_cycles},
                      Field{4, "paging_cycles", &SessionStats::paging_cycles},
                      Field{5, "reserved_cycles", &SessionStats::reserved_cycles}};
  }
  bool operator==(const SessionStats&) const = default;
};

// Decoding requires receipt and stats. work_receipt is optional but, when present, must not be the
// composite kind.
struct ProveInfo {
  std::optional<Receipt> receipt;
  std::optional<SessionStats> stats;
  std::optional<InnerReceipt> work_receipt;
  static constexpr const char* kName = "ProveInfo";
  static constexpr auto fields() {
    return std::tuple{Field{1, "receipt", &ProveInfo::receipt}, Field{2, "stats", &ProveInfo::stats},
                      Field{3, "work_receipt", &ProveInfo::work_receipt}};
  }
  bool operator==(const ProveInfo&) const = default;
};

}  // namespace ornix::pb
