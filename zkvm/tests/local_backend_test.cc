#include "zkvm/host/server/prove/local_backend.h"

#include <gtest/gtest.h>

#include "zkvm/host/server/prove/dev_mode_backend.h"

namespace ornix {
namespace {

TEST(LocalBackend, SuccinctToGroth16NeedsTheIdentityRunFirst) {
  // The identity program under "poseidon_254" does not exist yet: the conversion says so and
  // never reaches the container.
  LocalProverBackend backend(ProverOpts::default_opts());
  const auto r = backend.succinct_to_groth16(fake_succinct_receipt<ReceiptClaim>());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().to_string().find("the recursion prover is not built yet"), std::string::npos)
      << r.error().to_string();
}

}  // namespace
}  // namespace ornix
