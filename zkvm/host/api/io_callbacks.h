// Serving one host-side I/O request of a guest that runs in the server: descriptor reads and
// writes, named slice channels, trace events and Keccak requests, against the client's
// ExecutorEnv. The result is the `ok` bytes of the answer, or an error whose text goes back.
#pragma once

#include <vector>

#include "common/error.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {

Result<std::vector<uint8_t>> handle_io_request(const ExecutorEnv& env, pb::OnIoRequest request);

// The message forms of the trace events and Keccak requests, both ways.
pb::TraceEvent trace_event_to_pb(const rv32im::TraceEvent& event);
Result<rv32im::TraceEvent> trace_event_from_pb(pb::TraceEvent message);
pb::ProveKeccakRequest keccak_request_to_pb(const ProveKeccakRequest& request);
Result<ProveKeccakRequest> keccak_request_from_pb(pb::ProveKeccakRequest message);

}  // namespace ornix
