// The prover kind "ipc": every prove or compress starts its own server child (`oxvm`), talks
// to it over a loopback TCP connection and serves the guest's host-side I/O as callbacks.
#pragma once

#include <string>

#include "zkvm/host/client/prove/prover.h"

namespace ornix {

class ServerProcessProver final : public Prover {
 public:
  ServerProcessProver(std::string name, std::string server_path)
      : name_(std::move(name)), server_path_(std::move(server_path)) {}

  std::string get_name() const override { return name_; }
  // The server's result, whose receipt is checked here before it is handed out.
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image,
                                   const ProverOpts& opts) override;
  // Composite to succinct or Groth16, succinct to Groth16: through a server; every other
  // pair is a copy (fake receipts only with the options' dev mode). Not verified here.
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  std::string name_;
  std::string server_path_;
};

}  // namespace ornix
