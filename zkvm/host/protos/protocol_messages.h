// The protocol messages of the "ipc" exchange: hello, requests, replies, callbacks and the
// asset, error and version messages they share. Field numbers are those of messages.proto.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zkvm/host/protos/receipt_messages.h"

namespace ornix::pb {

// Supplies the kName that the Message concept needs and that decode errors use in their
// "Message.field" path entries, plus member-wise equality. A use must end with its own semicolon.
#define ORNIX_PB_MESSAGE(Name)                 \
  static constexpr const char* kName = #Name; \
  bool operator==(const Name&) const = default

struct Asset {
  // Two alternatives share the type std::string, so read and set this member by index
  // (std::get<2>, emplace<3>), never by type. Being a oneof, an empty path is still written: index
  // 2 with "" encodes as 0x12 0x00.
  std::variant<std::monostate, Bytes, std::string, std::string> kind;  // inline, path, redis
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &Asset::kind, {1, 2, 3}}}; }
  ORNIX_PB_MESSAGE(Asset);
};
// Variant indices for Asset::kind. Index 0 is std::monostate, so each constant also equals its
// field number here.
inline constexpr size_t kAssetInline = 1, kAssetPath = 2, kAssetRedis = 3;

// A ttl of 0 and empty strings are left out when written, and read back as their defaults. Strings
// are UTF-8 checked on read.
struct RedisParams {
  std::string url;
  std::string key;
  uint64_t ttl = 0;
  static constexpr auto fields() {
    return std::tuple{Field{1, "url", &RedisParams::url}, Field{2, "key", &RedisParams::key},
                      Field{3, "ttl", &RedisParams::ttl}};
  }
  ORNIX_PB_MESSAGE(RedisParams);
};

struct AssetRequest {
  // Choosing the Empty alternative selects the inline kind: put_present writes its key and length
  // even when its body is zero bytes.
  std::variant<std::monostate, Empty, std::string, RedisParams> kind;  // inline, path, redis
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &AssetRequest::kind, {1, 2, 3}}}; }
  ORNIX_PB_MESSAGE(AssetRequest);
};

// An empty reason writes nothing here, but inside a reply's oneof the error branch is still
// written. HelloReply with GenericError{""} encodes as 0x12 0x00 and decodes back to index 2.
struct GenericError {
  std::string reason;
  static constexpr auto fields() { return std::tuple{Field{1, "reason", &GenericError::reason}}; }
  ORNIX_PB_MESSAGE(GenericError);
};

// All three numbers at 0, with empty strings, encode to zero bytes. An enclosing optional still
// records presence with a key and a zero length.
struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;
  std::string build;
  static constexpr auto fields() {
    return std::tuple{Field{1, "major", &SemanticVersion::major}, Field{2, "minor", &SemanticVersion::minor},
                      Field{3, "patch", &SemanticVersion::patch}, Field{4, "pre", &SemanticVersion::pre},
                      Field{5, "build", &SemanticVersion::build}};
  }
  ORNIX_PB_MESSAGE(SemanticVersion);
};

struct HelloRequest {
  // Left as nullopt when field 1 is absent. If field 1 appears twice, the second merges into the
  // value made by the first.
  std::optional<SemanticVersion> version;
  static constexpr auto fields() { return std::tuple{Field{1, "version", &HelloRequest::version}}; }
  ORNIX_PB_MESSAGE(HelloRequest);
};

struct HelloResult {
  std::optional<SemanticVersion> version;
  static constexpr auto fields() { return std::tuple{Field{1, "version", &HelloResult::version}}; }
  ORNIX_PB_MESSAGE(HelloResult);
};

struct HelloReply {
  // Index 0 writes nothing. It is also what decoding yields from empty input, or from input
  // holding only unknown fields.
  std::variant<std::monostate, HelloResult, GenericError> kind;  // ok, error
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &HelloReply::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(HelloReply);
};

struct ProverOptsMessage {
  std::string hashfn;
  bool extra_flag = false;
  // A negative value is sign-extended to 64 bits before writing, so -1 takes ten varint bytes. The
  // read truncates back to 32 bits, giving -1 again.
  int32_t receipt_kind = 0;
  // Written as one field 4 per element, in vector order. Each occurrence read is appended, so the
  // order survives a round trip.
  std::vector<Digest> control_ids;
  uint64_t max_segment_po2 = 0;
  bool dev_mode = false;
  static constexpr auto fields() {
    return std::tuple{Field{1, "hashfn", &ProverOptsMessage::hashfn},
                      Field{2, "extra_flag", &ProverOptsMessage::extra_flag},
                      Field{3, "receipt_kind", &ProverOptsMessage::receipt_kind},
                      Field{4, "control_ids", &ProverOptsMessage::control_ids},
                      Field{5, "max_segment_po2", &ProverOptsMessage::max_segment_po2},
                      Field{6, "dev_mode", &ProverOptsMessage::dev_mode}};
  }
  ORNIX_PB_MESSAGE(ProverOptsMessage);
};

struct AssumptionReceiptMessage {
  // Both alternatives are Asset, so only the index (1 proven, 2 unresolved) tells them apart.
  std::variant<std::monostate, Asset, Asset> kind;  // proven, unresolved
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &AssumptionReceiptMessage::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(AssumptionReceiptMessage);
};

struct ExecutorEnvMessage {
  std::optional<Asset> binary;
  // std::map iterates in key order, so entries are written sorted by key. On read, a repeated key
  // keeps the value read last.
  StringMap env_vars;
  std::vector<std::string> slice_ios;
  // Written packed. On read, both a packed run and single unpacked varints are accepted and
  // appended.
  std::vector<uint32_t> read_fds;
  std::vector<uint32_t> write_fds;
  // Written whenever set, even at 0, unlike the plain uint32 fields. A wire value over 32 bits is
  // truncated: 2^32+5 reads as 5.
  std::optional<uint32_t> segment_limit_po2;
  std::optional<uint64_t> session_limit;
  std::vector<std::string> args;
  // Only presence carries meaning here. Setting it writes key 9 with the length of Empty's
  // encoding.
  std::optional<Empty> trace_events;
  std::string pprof_out;
  // A std::vector rather than Repeated, so every element is decoded in full when the message is
  // read.
  std::vector<AssumptionReceiptMessage> assumptions;
  std::string segment_path;
  bool coprocessor = false;
  std::optional<uint32_t> keccak_max_po2;
  Bytes wkpr_job_id;
  static constexpr auto fields() {
    using E = ExecutorEnvMessage;
    // This tuple's order is the order fields are written. Numbers ascend from 1 to 15, matching
    // the codec's list order.
    return std::tuple{Field{1, "binary", &E::binary},       Field{2, "env_vars", &E::env_vars},
                      Field{3, "slice_ios", &E::slice_ios}, Field{4, "read_fds", &E::read_fds},
                      Field{5, "write_fds", &E::write_fds}, Field{6, "segment_limit_po2", &E::segment_limit_po2},
                      Field{7, "session_limit", &E::session_limit}, Field{8, "args", &E::args},
                      Field{9, "trace_events", &E::trace_events}, Field{10, "pprof_out", &E::pprof_out},
                      Field{11, "assumptions", &E::assumptions}, Field{12, "segment_path", &E::segment_path},
                      Field{13, "coprocessor", &E::coprocessor}, Field{14, "keccak_max_po2", &E::keccak_max_po2},
                      Field{15, "wkpr_job_id", &E::wkpr_job_id}};
  }
  ORNIX_PB_MESSAGE(ExecutorEnvMessage);
};

struct ProveRequest {
  std::optional<ExecutorEnvMessage> env;
  std::optional<ProverOptsMessage> opts;
  std::optional<AssetRequest> receipt_out;
  static constexpr auto fields() {
    return std::tuple{Field{1, "env", &ProveRequest::env}, Field{2, "opts", &ProveRequest::opts},
                      Field{3, "receipt_out", &ProveRequest::receipt_out}};
  }
  ORNIX_PB_MESSAGE(ProveRequest);
};

struct CompressRequest {
  std::optional<ProverOptsMessage> opts;
  std::optional<Asset> receipt;
  std::optional<AssetRequest> receipt_out;
  static constexpr auto fields() {
    return std::tuple{Field{1, "opts", &CompressRequest::opts}, Field{2, "receipt", &CompressRequest::receipt},
                      Field{3, "receipt_out", &CompressRequest::receipt_out}};
  }
  ORNIX_PB_MESSAGE(CompressRequest);
};

// Only the two kinds this program builds and serves; the others read as no member.
struct ServerRequest {
  // numbers maps index 1 to field 2 and index 2 to field 8. If both fields arrive, the later one
  // replaces the earlier; the same field twice merges.
  std::variant<std::monostate, ProveRequest, CompressRequest> kind;  // prove 2, compress 8
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &ServerRequest::kind, {2, 8}}}; }
  ORNIX_PB_MESSAGE(ServerRequest);
};

struct PosixCmd {
  // A read count of 0 is still written, because it is the present oneof member: 0x08 0x00.
  std::variant<std::monostate, uint32_t, Bytes> kind;  // read n, write data
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &PosixCmd::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(PosixCmd);
};

struct PosixIo {
  // fd 0 is never written, so a zero fd and a missing fd decode alike.
  uint32_t fd = 0;
  std::optional<PosixCmd> cmd;
  static constexpr auto fields() { return std::tuple{Field{1, "fd", &PosixIo::fd}, Field{2, "cmd", &PosixIo::cmd}}; }
  ORNIX_PB_MESSAGE(PosixIo);
};

struct SliceIo {
  std::string name;
  // Bytes are not UTF-8 checked on read, unlike name.
  Bytes from_guest;
  static constexpr auto fields() {
    return std::tuple{Field{1, "name", &SliceIo::name}, Field{2, "from_guest", &SliceIo::from_guest}};
  }
  ORNIX_PB_MESSAGE(SliceIo);
};

struct InstructionStart {
  uint64_t cycle = 0;
  // A pc or insn wider than 32 bits on the wire is truncated on read, while cycle keeps all 64
  // bits.
  uint32_t pc = 0;
  uint32_t insn = 0;
  static constexpr auto fields() {
    return std::tuple{Field{1, "cycle", &InstructionStart::cycle}, Field{2, "pc", &InstructionStart::pc},
                      Field{3, "insn", &InstructionStart::insn}};
  }
  ORNIX_PB_MESSAGE(InstructionStart);
};

struct RegisterSet {
  uint32_t idx = 0;
  uint32_t value = 0;
  static constexpr auto fields() {
    return std::tuple{Field{1, "idx", &RegisterSet::idx}, Field{2, "value", &RegisterSet::value}};
  }
  ORNIX_PB_MESSAGE(RegisterSet);
};

struct MemorySet {
  uint32_t addr = 0;
  uint32_t value = 0;
  Bytes region;
  static constexpr auto fields() {
    return std::tuple{Field{1, "addr", &MemorySet::addr}, Field{2, "value", &MemorySet::value},
                      Field{3, "region", &MemorySet::region}};
  }
  ORNIX_PB_MESSAGE(MemorySet);
};

struct PageIn {
  // PageIn and PageOut share this shape and are told apart only by TraceEvent field 4 or 5.
  // PageIn{0} there encodes as 0x22 0x00.
  uint64_t cycles = 0;
  static constexpr auto fields() { return std::tuple{Field{1, "cycles", &PageIn::cycles}}; }
  ORNIX_PB_MESSAGE(PageIn);
};

struct PageOut {
  uint64_t cycles = 0;
  static constexpr auto fields() { return std::tuple{Field{1, "cycles", &PageOut::cycles}}; }
  ORNIX_PB_MESSAGE(PageOut);
};

struct TraceEvent {
  std::variant<std::monostate, InstructionStart, RegisterSet, MemorySet, PageIn, PageOut> kind;
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &TraceEvent::kind, {1, 2, 3, 4, 5}}}; }
  ORNIX_PB_MESSAGE(TraceEvent);
};

struct ProveKeccakRequest {
  std::optional<Digest> claim_digest;
  uint32_t po2 = 0;
  std::optional<Digest> control_root;
  Bytes input;
  std::optional<AssetRequest> receipt_out;
  static constexpr auto fields() {
    using K = ProveKeccakRequest;
    return std::tuple{Field{1, "claim_digest", &K::claim_digest}, Field{2, "po2", &K::po2},
                      Field{3, "control_root", &K::control_root}, Field{4, "input", &K::input},
                      Field{5, "receipt_out", &K::receipt_out}};
  }
  ORNIX_PB_MESSAGE(ProveKeccakRequest);
};

struct CoprocessorRequest {
  // Only field 2 is known. A field 1 arriving here is skipped as unknown, leaving index 0.
  std::variant<std::monostate, ProveKeccakRequest> kind;  // prove_keccak 2
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &CoprocessorRequest::kind, {2}}}; }
  ORNIX_PB_MESSAGE(CoprocessorRequest);
};

struct OnIoRequest {
  // Each nested message read spends one unit of the 100-level budget. ServerReply to
  // ClientCallback to OnIoRequest to CoprocessorRequest to ProveKeccakRequest to AssetRequest to
  // RedisParams spends six.
  std::variant<std::monostate, PosixIo, SliceIo, TraceEvent, CoprocessorRequest> kind;
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &OnIoRequest::kind, {1, 2, 3, 4}}}; }
  ORNIX_PB_MESSAGE(OnIoRequest);
};

struct SegmentInfo {
  uint32_t index = 0;
  uint32_t po2 = 0;
  uint32_t cycles = 0;
  std::optional<Asset> segment;
  static constexpr auto fields() {
    return std::tuple{Field{1, "index", &SegmentInfo::index}, Field{2, "po2", &SegmentInfo::po2},
                      Field{3, "cycles", &SegmentInfo::cycles}, Field{4, "segment", &SegmentInfo::segment}};
  }
  ORNIX_PB_MESSAGE(SegmentInfo);
};

struct OnSegmentDone {
  std::optional<SegmentInfo> segment;
  static constexpr auto fields() { return std::tuple{Field{1, "segment", &OnSegmentDone::segment}}; }
  ORNIX_PB_MESSAGE(OnSegmentDone);
};

struct SessionInfo {
  uint32_t segments = 0;
  Bytes journal;
  // Decoded as a nested message when field 3 is present, and left as nullopt otherwise.
  std::optional<ExitCode> exit_code;
  std::optional<Asset> receipt_claim;
  static constexpr auto fields() {
    return std::tuple{Field{1, "segments", &SessionInfo::segments}, Field{2, "journal", &SessionInfo::journal},
                      Field{3, "exit_code", &SessionInfo::exit_code},
                      Field{4, "receipt_claim", &SessionInfo::receipt_claim}};
  }
  ORNIX_PB_MESSAGE(SessionInfo);
};

struct OnSessionDone {
  std::optional<SessionInfo> session;
  static constexpr auto fields() { return std::tuple{Field{1, "session", &OnSessionDone::session}}; }
  ORNIX_PB_MESSAGE(OnSessionDone);
};

struct OnProveDone {
  std::optional<Asset> prove_info;
  static constexpr auto fields() { return std::tuple{Field{1, "prove_info", &OnProveDone::prove_info}}; }
  ORNIX_PB_MESSAGE(OnProveDone);
};

struct ClientCallback {
  std::variant<std::monostate, OnIoRequest, OnSegmentDone, OnSessionDone, OnProveDone> kind;
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &ClientCallback::kind, {1, 2, 3, 4}}}; }
  ORNIX_PB_MESSAGE(ClientCallback);
};

struct ServerReply {
  // The ok branch carries a callback for the client. A present GenericError marks failure even
  // with an empty reason.
  std::variant<std::monostate, ClientCallback, GenericError> kind;  // ok, error
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &ServerReply::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(ServerReply);
};

struct CallbackReply {
  // An empty ok payload still encodes as 0x0A 0x00, so it stays distinct from index 0, which
  // writes nothing.
  std::variant<std::monostate, Bytes, GenericError> kind;  // ok, error
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &CallbackReply::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(CallbackReply);
};

struct CompressResult {
  std::optional<Asset> receipt;
  static constexpr auto fields() { return std::tuple{Field{1, "receipt", &CompressResult::receipt}}; }
  ORNIX_PB_MESSAGE(CompressResult);
};

struct CompressReply {
  // Same ok and error shape as HelloReply and ServerReply. Field 1 carries the result and field 2
  // the error.
  std::variant<std::monostate, CompressResult, GenericError> kind;  // ok, error
  static constexpr auto fields() { return std::tuple{Oneof{"kind", &CompressReply::kind, {1, 2}}}; }
  ORNIX_PB_MESSAGE(CompressReply);
};

#undef ORNIX_PB_MESSAGE

}  // namespace ornix::pb
