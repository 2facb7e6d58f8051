/*
 * Encodes and decodes the prover's RPC bodies with the byte codec. The client writes a prove
 * request and reads a reply; the server reads the request and writes the reply. Both directions
 * share the assumption-entry encoding, which is tagged by its variant index. A reply is a status
 * variant, then a payload that depends on the status kind, then the elapsed duration;
 * rpc_reply_result turns the decoded reply into the prove result or an Error. Each writer's field
 * order must match its reader's, so a change to one side must be mirrored on the other.
 */
#include "zkvm/codec/rpc_bytes.h"

#include "common/debug_text.h"
#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/codec/word_codec.h"

namespace ornix {
namespace {

// The result's assumption entries are held by reference in the reply's own form, so their
// reservation is counted at the size of a reference.
constexpr size_t kRpcAssumptionEntryBytes = sizeof(void*);

// Claim first, then control root, the same order serialize_assumption_receipt writes them.
ByteResult<Assumption> read_assumption(ByteReader& r) {
  ORNIX_ASSIGN_OR_RETURN(Digest claim, r.digest());
  ORNIX_ASSIGN_OR_RETURN(Digest root, r.digest());
  return Assumption{claim, root};
}

ByteResult<RpcProveResult> read_prove_result(ByteReader& r) {
  RpcProveResult result;
  ORNIX_ASSIGN_OR_RETURN(result.segments, r.u64());
  ORNIX_ASSIGN_OR_RETURN(result.user_cycles, r.u64());
  ORNIX_ASSIGN_OR_RETURN(result.total_cycles, r.u64());
  // An optional byte vector and the session's assumption entries: decoded, then dropped.
  ORNIX_ASSIGN_OR_RETURN(bool has_bytes, r.option_tag());
  if (has_bytes) {
    ORNIX_TRY(r.bytes());
  }
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  std::vector<AssumptionReceipt> dropped;
  // With 8-byte pointers the cap is 2^20 / 8 = 131072 entries, so a huge count cannot force a huge
  // allocation before the entries actually arrive.
  dropped.reserve(static_cast<size_t>(std::min<uint64_t>(n, kDecodeReserveBytes / kRpcAssumptionEntryBytes)));
  for (uint64_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto a, deserialize_assumption_receipt(r));
    dropped.push_back(std::move(a));
  }
  // The receipt comes after the dropped fields, so those fields must still be read through to
  // reach it.
  ORNIX_ASSIGN_OR_RETURN(result.receipt, deserialize_receipt(r));
  return result;
}

}  // namespace

void serialize_assumption_receipt(ByteWriter& w, const AssumptionReceipt& a) {
  // The std::variant index doubles as the wire tag: 0 for an inner receipt (kProven), 1 for a bare
  // assumption (kUnresolved).
  w.variant(static_cast<uint32_t>(a.entry.index()));
  if (const auto* proven = std::get_if<InnerReceipt<Unknown>>(&a.entry)) {
    serialize_inner_receipt(w, *proven);
  } else {
    const Assumption& u = std::get<Assumption>(a.entry);
    w.digest(u.claim);
    w.digest(u.control_root);
  }
}

ByteResult<AssumptionReceipt> deserialize_assumption_receipt(ByteReader& r) {
  // variant() refuses any index of 2 or more, so every kind that is not kProven here is
  // kUnresolved.
  ORNIX_ASSIGN_OR_RETURN(uint32_t kind, r.variant(AssumptionReceipt::kVariants));
  if (kind == AssumptionReceipt::kProven) {
    ORNIX_ASSIGN_OR_RETURN(auto inner, deserialize_inner_assumption_receipt(r));
    return AssumptionReceipt{std::move(inner)};
  }
  ORNIX_ASSIGN_OR_RETURN(Assumption a, read_assumption(r));
  return AssumptionReceipt{a};
}

std::vector<uint8_t> serialize_rpc_prove_request(const RpcProveRequest& request) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  w.bytes(request.program);
  w.bytes(request.input);
  w.count(request.assumptions.size());
  for (const auto& a : request.assumptions) serialize_assumption_receipt(w, a);
  w.option_tag(request.segment_limit_po2.has_value());
  if (request.segment_limit_po2) w.u32(*request.segment_limit_po2);
  return out;
}

ByteResult<RpcReply> deserialize_rpc_reply(std::span<const uint8_t> body) {
  ByteReader r(body);
  RpcReply reply;
  ORNIX_ASSIGN_OR_RETURN(uint32_t kind, r.variant(RpcJobStatus::kVariants));
  // The cast only ever sees 0 to 4, because variant() rejected anything at or above kVariants.
  reply.status.kind = static_cast<RpcJobStatus::Kind>(kind);
  switch (reply.status.kind) {
    case RpcJobStatus::kRunning: {
      ORNIX_ASSIGN_OR_RETURN(reply.status.text, r.text());
      break;
    }
    case RpcJobStatus::kSucceeded: {
      ORNIX_ASSIGN_OR_RETURN(auto result, read_prove_result(r));
      reply.status.result = std::move(result);
      break;
    }
    case RpcJobStatus::kFailed: {
      ORNIX_TRY(r.variant(1));  // the task error's kind: only Generic exists
      ORNIX_ASSIGN_OR_RETURN(reply.status.text, r.text());
      break;
    }
    // These two statuses carry no payload.
    case RpcJobStatus::kTimedOut:
    case RpcJobStatus::kAborted: break;
  }
  // Every status is followed by the elapsed duration, including the payload-free ones.
  ORNIX_ASSIGN_OR_RETURN(reply.elapsed, r.duration());
  return reply;
}

ByteResult<RpcProveRequest> deserialize_rpc_prove_request(std::span<const uint8_t> body) {
  ByteReader r(body);
  RpcProveRequest request;
  ORNIX_ASSIGN_OR_RETURN(request.program, r.bytes());
  ORNIX_ASSIGN_OR_RETURN(request.input, r.bytes());
  ORNIX_ASSIGN_OR_RETURN(uint64_t n, r.count());
  for (uint64_t i = 0; i < n; ++i) {
    ORNIX_ASSIGN_OR_RETURN(auto a, deserialize_assumption_receipt(r));
    request.assumptions.push_back(std::move(a));
  }
  // A tag of 1 means a u32 follows; a tag of 0 leaves segment_limit_po2 empty.
  ORNIX_ASSIGN_OR_RETURN(bool has_limit, r.option_tag());
  if (has_limit) {
    ORNIX_ASSIGN_OR_RETURN(uint32_t po2, r.u32());
    request.segment_limit_po2 = po2;
  }
  return request;
}

std::vector<uint8_t> serialize_rpc_reply(const RpcReply& reply) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  // The kind is written as its index, which is what the reader's variant(kVariants) expects.
  w.variant(reply.status.kind);
  switch (reply.status.kind) {
    case RpcJobStatus::kRunning: w.text(reply.status.text); break;
    case RpcJobStatus::kSucceeded: {
      // A Succeeded reply must hold a result; the optional is dereferenced without a check.
      const RpcProveResult& result = *reply.status.result;
      w.u64(result.segments);
      w.u64(result.user_cycles);
      w.u64(result.total_cycles);
      // An absent byte vector and a count of zero fill the two fields read_prove_result decodes
      // and drops.
      w.option_tag(false);
      w.count(0);
      // The receipt is encoded separately and appended to the same buffer w writes into, so it
      // lands after the cycle counts and before the duration.
      const std::vector<uint8_t> receipt = serialize_receipt(result.receipt);
      out.insert(out.end(), receipt.begin(), receipt.end());
      break;
    }
    case RpcJobStatus::kFailed:
      // Index 0 is the only task-error kind, which is why the reader checks it with variant(1).
      w.variant(0);
      w.text(reply.status.text);
      break;
    case RpcJobStatus::kTimedOut:
    case RpcJobStatus::kAborted: break;
  }
  w.duration(reply.elapsed);
  return out;
}

Result<RpcProveResult> rpc_reply_result(RpcReply reply) {
  switch (reply.status.kind) {
    // Peer text is cut to kMaxPeerTextBytes and made printable before it goes into the message.
    case RpcJobStatus::kRunning: return Error("Job is still running: " + printable_text(reply.status.text, kMaxPeerTextBytes));
    case RpcJobStatus::kSucceeded: return std::move(*reply.status.result);
    case RpcJobStatus::kFailed:
      return Error("Task error: Generic(" + printable_quoted(reply.status.text, kMaxPeerTextBytes) + ")");
    case RpcJobStatus::kTimedOut: return Error("TimedOut");
    case RpcJobStatus::kAborted: return Error("Aborted");
  }
  // Reached only for a kind value outside the five enumerators.
  return Error("Aborted");
}

}  // namespace ornix
