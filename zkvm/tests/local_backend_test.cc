#include "zkvm/host/server/prove/local_backend.h"

#include <gtest/gtest.h>

#include "zkvm/host/server/prove/dev_mode_backend.h"

namespace ornix {
namespace {

TEST(LocalBackend, SuccinctToGroth16NeedsTheIdentityRunFirst) {
  // The identity run refuses a receipt of another suite, so the conversion never reaches the
  // container.
  LocalProverBackend backend(ProverOpts::default_opts());
  const auto r = backend.succinct_to_groth16(fake_succinct_receipt<ReceiptClaim>());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "recursion programs only supports poseidon2 hashfn; received fake");
}

}  // namespace
}  // namespace ornix
