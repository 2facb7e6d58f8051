// The prover kind "vantor": the remote proving service proves the guest. One prove call
// builds a client, uploads program, input and assumption receipts, opens a session, polls it,
// downloads and checks the receipt, and on request has the service convert it to Groth16.
// Compression never contacts the service.
#pragma once

#include <string>

#include "zkvm/host/client/prove/prover.h"

namespace ornix {

// The version text the client sends in "x-ornix-version".
inline constexpr const char* kVantorClientVersion = "3.0.6";
inline constexpr uint64_t kDefaultPollIntervalMs = 1000;

class VantorProver final : public Prover {
 public:
  explicit VantorProver(std::string name) : name_(std::move(name)) {}
  // Trusting only the authorities in `ca_file` (PEM) instead of the system's roots.
  VantorProver(std::string name, std::string ca_file) : name_(std::move(name)), ca_file_(std::move(ca_file)) {}

  std::string get_name() const override { return name_; }
  // prove and prove_with_opts are the interface's: default options (composite receipts, so
  // never the Groth16 path) and the default context.
  // The remote flow; the context serves only to check downloaded receipts.
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image,
                                   const ProverOpts& opts) override;
  // A copy of the receipt when it already has the asked-for form (or a stronger one).
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  std::string name_;
  std::string ca_file_;  // empty: the system's roots
};

// VANTOR_POLL_INTERVAL_MS: unset or not UTF-8 → 1000; else "+"? digits fitting in 64 bits, or
// "invalid vantor poll interval" with the parse failure beneath it.
Result<uint64_t> poll_interval_from_setting(const char* value);

}  // namespace ornix
