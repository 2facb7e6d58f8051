// The prover kind "actor": a server child started once with "--rpc" on one end of a Unix
// socket pair; each prove is one binary request frame and one reply frame, no callbacks.
#pragma once

#include <memory>
#include <string>

#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/api/child_process.h"
#include "zkvm/host/client/prove/prover.h"

namespace ornix {

class RpcServerProver final : public Prover {
 public:
  // Starts the server: "--rpc", then "--num-gpus" and ORNIX_DEFAULT_PROVER_NUM_GPUS when that
  // is set and UTF-8. A start failure reads "Could not launch \"<path>\"." over its cause.
  static Result<std::shared_ptr<RpcServerProver>> launch(const std::string& server_path);
  RpcServerProver(ChildProcess child, int socket) : child_(std::move(child)), socket_(socket) {}
  // Shuts the socket down, waits a bounded time for the child (then ends it), closes the socket.
  ~RpcServerProver() override;

  std::string get_name() const override { return "default"; }
  // Sends the program, the input bytes, the assumptions and the segment limit; nothing of
  // the options or the context reaches the server.
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image,
                                   const ProverOpts& opts) override;
  // Not served by this kind: "not implemented", without contacting the server.
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  // One request frame out, one reply frame in.
  Result<RpcReply> exchange(const RpcProveRequest& request);

  ChildProcess child_;
  int socket_;
};

}  // namespace ornix
