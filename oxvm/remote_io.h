// The guest's host-side I/O, forwarded to the client: each use is one `io` callback on the
// connection, answered by one CallbackReply.
#pragma once

#include <vector>

#include "common/error.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/host/server/exec/executor_env.h"

namespace ornix::oxvm {

// The client end of the exchange.
class CallbackChannel {
 public:
  explicit CallbackChannel(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Sends the request and returns the answer's bytes, or its reason as the error.
  Result<std::vector<uint8_t>> call(pb::OnIoRequest request);

 private:
  int fd_;
};

// Readers, writers, channels and callbacks of `message` that forward to the client.
void install_remote_io(ExecutorEnv& env, const pb::ExecutorEnvMessage& message, CallbackChannel& channel);

}  // namespace ornix::oxvm
