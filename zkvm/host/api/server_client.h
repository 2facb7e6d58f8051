// The client of one "ipc" exchange: starts a server (after its version check), greets it,
// sends one request and serves the replies until the result arrives.
#pragma once

#include <memory>
#include <string>

#include "common/error.h"
#include "common/semver.h"
#include "zkvm/host/api/server_connection.h"
#include "zkvm/host/protos/protocol_messages.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/receipt/prove_info.h"
#include "zkvm/receipt/prover_opts.h"

namespace ornix {

class ServerClient {
 public:
  // Checks the server's version and opens the loopback listener; no server is started yet.
  static Result<ServerClient> create(const std::string& server_path);
  explicit ServerClient(std::unique_ptr<ServerConnector> connector) : connector_(std::move(connector)) {}

  // Starts the server and exchanges the hello: the server must report a compatible version.
  Result<SharedConnection> connect();
  // One whole prove: the request, the I/O callbacks served against `env`, the ProveInfo.
  Result<ProveInfo> prove(const ExecutorEnv& env, const ProverOpts& opts, pb::Asset program);
  // One whole compress of a receipt given in the byte codec.
  Result<Receipt> compress(const ProverOpts& opts, std::vector<uint8_t> receipt_bytes);

 private:
  std::unique_ptr<ServerConnector> connector_;
};

// Frames on a shared connection, under its lock.
template <pb::Message M>
Status send_message(const SharedConnection& c, const M& message);
template <pb::Message M>
Result<M> recv_message(const SharedConnection& c);
Result<int> close_connection(const SharedConnection& c);

pb::ProverOptsMessage prover_opts_to_pb(const ProverOpts& opts);
pb::ExecutorEnvMessage executor_env_to_pb(const ExecutorEnv& env, pb::Asset program);
// The data of an asset: inline bytes, or a regular file of at most kMaxFrameBody bytes read
// whole (a FIFO, a device or a directory is refused without blocking).
Result<std::vector<uint8_t>> asset_as_bytes(const pb::Asset& asset);
pb::SemanticVersion semantic_version_to_pb(const SemVer& v);
Result<SemVer> semantic_version_from_pb(pb::SemanticVersion message);

}  // namespace ornix
