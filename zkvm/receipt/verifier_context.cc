#include "zkvm/receipt/verifier_context.h"

#include <cstdlib>

#include "common/fatal.h"
#include "zkvm/claim/known_ids.h"

namespace ornix {

VerifierContext VerifierContext::default_context() {
  VerifierContext ctx;
  for (const char* name : {"blake2b", "poseidon2", "sha-256"}) {
    auto suite = hash_suite_by_name(name);
    ORNIX_CHECK(suite.has_value(), "a built-in hash suite is missing");
    ctx.suites.emplace(name, std::move(*suite));
  }
  ctx.segment_verifier_parameters = SegmentReceiptVerifierParameters{{}, kProofSystemInfo, kRv32imCircuitInfo};
  if (kBuiltinRecursionControlRoot)
    ctx.succinct_verifier_parameters =
        SuccinctReceiptVerifierParameters{*kBuiltinRecursionControlRoot, std::nullopt, kProofSystemInfo,
                                          kRecursionCircuitInfo};
  // The built-in Groth16 key is supplied by the Groth16 receipts once the setup exists; until
  // then Groth16 receipts find no parameters.
  ctx.dev_mode = is_dev_mode();
  ctx.seal_verifier = default_seal_verifier();
  return ctx;
}

VerifierContext VerifierContext::derived_for_control_root(const Digest& control_root) const {
  VerifierContext ctx;
  ctx.suites = suites;
  ctx.succinct_verifier_parameters =
      SuccinctReceiptVerifierParameters{control_root, std::nullopt, kProofSystemInfo, kRecursionCircuitInfo};
  ctx.dev_mode = dev_mode;
  ctx.seal_verifier = seal_verifier;
  return ctx;
}

bool is_dev_mode() {
  const char* value = std::getenv("ORNIX_DEV_MODE");
  if (!value) return false;
  // The accepted words are ASCII and no non-ASCII character lower-cases to any of their
  // letters, so ASCII lower-casing decides exactly as full lower-casing does.
  std::string v;
  for (const char* p = value; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) return false;
    v.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
  }
  return v == "1" || v == "true" || v == "yes";
}

Error unsupported_hash_suite_error(std::string_view name) {
  return Error("unsupported hash suite: " + std::string(name));
}

}  // namespace ornix
