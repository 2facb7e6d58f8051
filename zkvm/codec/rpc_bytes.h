// The byte bodies of the "actor" prover: its request, and the server's reply.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/error.h"
#include "zkvm/codec/byte_codec.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// An entry of an executor environment's assumptions: a receipt that proves it, or only the
// assumption itself.
struct AssumptionReceipt {
  enum Index : uint32_t { kProven = 0, kUnresolved = 1 };
  static constexpr uint32_t kVariants = 2;
  std::variant<InnerReceipt<Unknown>, Assumption> entry;
  bool operator==(const AssumptionReceipt&) const = default;
};

struct RpcProveRequest {
  std::vector<uint8_t> program;  // the program binary passed to the prove call
  std::vector<uint8_t> input;    // the environment's input bytes
  std::vector<AssumptionReceipt> assumptions;
  std::optional<uint32_t> segment_limit_po2;
};

// What the client keeps of a successful job.
struct RpcProveResult {
  uint64_t segments = 0;
  uint64_t user_cycles = 0;
  uint64_t total_cycles = 0;
  Receipt receipt;
};

struct RpcJobStatus {
  enum Kind : uint32_t { kRunning = 0, kSucceeded = 1, kFailed = 2, kTimedOut = 3, kAborted = 4 };
  static constexpr uint32_t kVariants = 5;
  Kind kind = kRunning;
  std::string text;                     // Running: the state text; Failed: the task error's text
  std::optional<RpcProveResult> result;  // Succeeded
};

struct RpcReply {
  RpcJobStatus status;
  Duration elapsed;
};

void serialize_assumption_receipt(ByteWriter& w, const AssumptionReceipt& a);
ByteResult<AssumptionReceipt> deserialize_assumption_receipt(ByteReader& r);

std::vector<uint8_t> serialize_rpc_prove_request(const RpcProveRequest& request);
// A reply body; bytes after the reply are ignored.
ByteResult<RpcReply> deserialize_rpc_reply(std::span<const uint8_t> body);

// The server's side of the exchange: the request it reads and the reply it writes (Running
// and Failed carry `text`, Succeeded its result with no extra bytes and no assumption list).
ByteResult<RpcProveRequest> deserialize_rpc_prove_request(std::span<const uint8_t> body);
std::vector<uint8_t> serialize_rpc_reply(const RpcReply& reply);

// The prove result of a reply, or the error its status stands for: "Job is still running: ..",
// "Task error: Generic(\"..\")", "TimedOut" or "Aborted".
Result<RpcProveResult> rpc_reply_result(RpcReply reply);

}  // namespace ornix
