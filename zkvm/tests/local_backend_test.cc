/*
 * Checks LocalProverBackend's Groth16 conversion of a fake succinct receipt at two points. With no
 * Groth16 stage in place, the error says the stage is missing. Once the built-in stage is
 * installed, the conversion fails earlier, at the identity run's hash-function check.
 */
#include "zkvm/host/server/prove/local_backend.h"

#include <gtest/gtest.h>

#include "groth16/src/prove/builtin_groth16_stage.h"
#include "zkvm/host/server/prove/dev_mode_backend.h"

namespace ornix {
namespace {

TEST(LocalBackend, SuccinctToGroth16WithoutItsStageNamesIt) {
  LocalProverBackend backend(ProverOpts::default_opts());
  const auto r = backend.succinct_to_groth16(fake_succinct_receipt<ReceiptClaim>());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().to_string().find("the Groth16 stage is not built yet"), std::string::npos) << r.error().to_string();
}

TEST(LocalBackend, SuccinctToGroth16NeedsTheIdentityRunFirst) {
  // The identity run refuses a receipt of another suite, so the conversion never reaches the
  // container.
  groth16::install_builtin_groth16_stage();
  LocalProverBackend backend(ProverOpts::default_opts());
  const auto r = backend.succinct_to_groth16(fake_succinct_receipt<ReceiptClaim>());
  ASSERT_FALSE(r.ok());
  // The message quotes "fake", the hash function name that the fake receipt carries.
  EXPECT_EQ(r.error().to_string(), "recursion programs only supports poseidon2 hashfn; received fake");
}

}  // namespace
}  // namespace ornix
