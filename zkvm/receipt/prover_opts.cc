/*
 * Builds the two prover option presets from the field defaults; both carry the built-in recursion
 * control ids and the dev mode read from the environment.
 */
#include "zkvm/receipt/prover_opts.h"

#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

ProverOpts ProverOpts::default_opts() {
  ProverOpts opts;
  opts.control_ids.assign(kAllowedRecursionControlIds.begin(), kAllowedRecursionControlIds.end());
  opts.dev_mode = is_dev_mode();
  return opts;
}

ProverOpts ProverOpts::succinct() {
  ProverOpts opts = default_opts();
  opts.receipt_kind = ReceiptKind::Succinct;
  return opts;
}

}  // namespace ornix
