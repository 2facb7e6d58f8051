/*
 * Provides a prover for kinds this build cannot serve, in which every operation returns the same
 * error.
 */
#include "zkvm/host/client/prove/unavailable_prover.h"

namespace ornix {

namespace {

class UnavailableProver final : public Prover {
 public:
  explicit UnavailableProver(std::string name) : name_(std::move(name)) {}

  std::string get_name() const override { return name_; }
  // prove and prove_with_opts are overridden as well, so the interface's defaults never build
  // options or a context before failing.
  Result<ProveInfo> prove(ExecutorEnv, std::span<const uint8_t>) override { return error(); }
  Result<ProveInfo> prove_with_opts(ExecutorEnv, std::span<const uint8_t>, const ProverOpts&) override {
    return error();
  }
  Result<ProveInfo> prove_with_ctx(ExecutorEnv, const VerifierContext&, std::span<const uint8_t>,
                                   const ProverOpts&) override {
    return error();
  }
  Result<Receipt> compress(const ProverOpts&, const Receipt&) override { return error(); }

 private:
  Error error() const {
    // Only the exact name "vantor" is blamed on the remote service client. "ipc", "actor" or any
    // other name is blamed on the server-process prover, e.g. "prover kind \"ipc\" is not
    // available in this build: the server-process prover is not built yet".
    const char* where = name_ == "vantor" ? "the remote proving service client" : "the server-process prover";
    return Error("prover kind \"" + name_ + "\" is not available in this build: " + where + " is not built yet");
  }
  std::string name_;
};

}  // namespace

ProverHandle make_unavailable_prover(std::string name) {
  return std::make_shared<UnavailableProver>(std::move(name));
}

}  // namespace ornix
