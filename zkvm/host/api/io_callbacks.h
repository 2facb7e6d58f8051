// Serving one host-side I/O request of a guest that runs in the server: descriptor reads and
// writes, named slice channels, trace events and Keccak requests, against the client's
// ExecutorEnv. The result is the `ok` bytes of the answer, or an error whose text goes back.
#pragma once

#include <cstdint>
#include <vector>

#include "common/error.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {

// The most one read callback takes from a reader. A larger count is served as a short read,
// which the server repeats, so the count a server names cannot make the client allocate
// gigabytes.
inline constexpr uint32_t kMaxCallbackReadBytes = 1u << 20;

Result<std::vector<uint8_t>> handle_io_request(const ExecutorEnv& env, pb::OnIoRequest request);

// The message forms of the trace events and Keccak requests, both ways.
pb::TraceEvent trace_event_to_pb(const rv32im::TraceEvent& event);
Result<rv32im::TraceEvent> trace_event_from_pb(pb::TraceEvent message);
pb::ProveKeccakRequest keccak_request_to_pb(const ProveKeccakRequest& request);
Result<ProveKeccakRequest> keccak_request_from_pb(pb::ProveKeccakRequest message);

}  // namespace ornix
