// The prover kinds: one interface whatever proves ("local" in this process, "ipc" and
// "actor" in a server child, "vantor" at the remote service).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/error.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/receipt/prove_info.h"
#include "zkvm/receipt/prover_opts.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

class Prover {
 public:
  virtual ~Prover() = default;

  virtual std::string get_name() const = 0;
  // Runs the program (the bytes of a ProgramBinary) on `env` and proves the run with the
  // default options and context; by default through prove_with_ctx.
  virtual Result<ProveInfo> prove(ExecutorEnv env, std::span<const uint8_t> image);
  // The same with these options; the default context's dev-mode flag follows the options'.
  virtual Result<ProveInfo> prove_with_opts(ExecutorEnv env, std::span<const uint8_t> image,
                                            const ProverOpts& opts);
  virtual Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                           std::span<const uint8_t> image, const ProverOpts& opts) = 0;
  // The receipt in the form the options ask for.
  virtual Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) = 0;
};

using ProverHandle = std::shared_ptr<Prover>;

}  // namespace ornix
