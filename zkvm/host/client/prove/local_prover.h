// The prover kind "local": proves in this process. Every call makes its own proving backend
// for the options it runs with (dev mode or the local pipeline) and releases it afterwards.
#pragma once

#include <string>

#include "zkvm/host/client/prove/prover.h"

namespace ornix {

class InProcessProver final : public Prover {
 public:
  explicit InProcessProver(std::string name) : name_(std::move(name)) {}

  std::string get_name() const override { return name_; }
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image,
                                   const ProverOpts& opts) override;
  // Answered by the backend the options select, which sees these same options.
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  std::string name_;
};

}  // namespace ornix
