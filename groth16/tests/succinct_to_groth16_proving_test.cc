// The whole Groth16 road over a real proof: the built-in guest's run at segment po2 14,
// compressed to a succinct receipt, re-proved by identity under "poseidon_254" and wrapped by
// the stand-in container (stand_in_docker/, the test circuit through snarkjs). The receipt names
// the test key's parameters, so it verifies only through a context that carries that key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>

#include "groth16/src/prove/succinct_to_groth16.h"
#include "groth16/src/verifier/builtin_key.h"
#include "groth16/tests/fixture_files.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/tests/local_prove_fixture.h"

namespace ornix::groth16 {
namespace {

using Code = VerificationError::Code;

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(SuccinctToGroth16, BuiltInGuestReceiptVerifiesUnderTheTestKeyOnly) {
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (std::string(ORNIX_STAND_IN_DOCKER_DIR) + ":" + saved_path).c_str(), 1);
  ::setenv("STAND_IN_CONTROL_ID", kBuiltinBn254ControlId->to_hex().c_str(), 1);
  ::unsetenv("ORNIX_WORK_DIR");
  ::unsetenv("STAND_IN_DOCKER");

  auto t = std::chrono::steady_clock::now();
  Result<ProveInfo> proved = ornix::testing::prove_guest(ornix::testing::pattern_bytes(27), 14);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  LocalProverBackend backend(ProverOpts::default_opts());
  Result<Receipt> compressed = backend.compress(ProverOpts::succinct(), proved->receipt);
  ASSERT_TRUE(compressed.ok()) << compressed.error().to_string();
  const auto& succinct = *compressed->inner.succinct_if();
  std::printf("composite proof and compression to succinct: %.1f s\n", seconds_since(t));

  const Groth16ReceiptVerifierParameters params =
      receipt_verifier_parameters(testing::fixture_key(), *kBuiltinRecursionControlRoot, *kBuiltinBn254ControlId);
  t = std::chrono::steady_clock::now();
  auto groth16 = succinct_to_groth16(RecursionPrograms::builtin(), succinct, params);
  ::setenv("PATH", saved_path.c_str(), 1);
  ::unsetenv("STAND_IN_CONTROL_ID");
  ASSERT_TRUE(groth16.ok()) << groth16.error().to_string() << " (needs node and snarkjs 0.7.6 on PATH)";
  std::printf("identity (poseidon_254) and the stand-in container: %.1f s\n", seconds_since(t));
  EXPECT_EQ(groth16->seal.size(), kSealBytes);
  EXPECT_EQ(digest_of(groth16->claim), digest_of(succinct.claim));
  EXPECT_EQ(groth16->verifier_parameters, digest_of(params));

  Receipt receipt{InnerReceipt<ReceiptClaim>{*groth16}, compressed->journal, {groth16->verifier_parameters}};
  const Digest image_id = ornix::testing::builtin_guest_image_id();
  VerifierContext with_key = VerifierContext::default_context();
  with_key.groth16_verifier_parameters = params;
  auto ok = verify_receipt_with_context(receipt, with_key, image_id);
  EXPECT_TRUE(ok.ok()) << ok.error().message();

  // The default context has no Groth16 parameters while the built-in key is absent.
  auto absent = verify_receipt(receipt, image_id);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().code(), Code::VerifierParametersNotFound);

  // Another seal byte (a's x coordinate) fails the pairing check or the point decoding.
  Receipt bad = receipt;
  bad.inner.groth16_if()->seal[31] ^= 1;
  EXPECT_FALSE(verify_receipt_with_context(bad, with_key, image_id).ok());
}

}  // namespace
}  // namespace ornix::groth16
