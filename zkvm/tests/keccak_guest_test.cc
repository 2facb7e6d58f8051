// The Keccak test guest's runs without proving: its requests reach the session with the claim
// digests the host computes, its one registered assumption is the host's Keccak root of those
// requests (the guest folds them in its own mountain range), the session claim leaves that root
// out, and dev mode makes a receipt of the run that verifies against the guest's image id.
#include <gtest/gtest.h>

#include "binfmt/program_binary.h"
#include "zkvm/host/server/prove/dev_mode_backend.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/tests/keccak_guest_fixture.h"

namespace ornix {
namespace {

using testing::Batches;

TEST(KeccakGuest, RequestsAndRootAssumptionMatchTheHost) {
  const std::vector<uint8_t> program = testing::keccak_guest();
  if (program.empty()) GTEST_SKIP() << "no riscv32 toolchain: the Keccak test guest was not built";
  const Digest image_id = ProgramBinary::decode(program).value().compute_image_id().value();
  const std::vector<size_t> shapes[] = {{1}, {4, 1}, {1, 2, 3}, {2, 1, 1, 2}};
  for (const auto& states : shapes) {
    SCOPED_TRACE(states.size());
    const Batches batches = testing::batches_of(states);
    Result<Session> session = testing::run_keccak_guest(program, batches);
    ASSERT_TRUE(session.ok()) << session.error().to_string();

    ASSERT_EQ(session->pending_keccak_requests.size(), batches.size());
    for (size_t i = 0; i < batches.size(); ++i) {
      const ProveKeccakRequest& request = session->pending_keccak_requests[i];
      EXPECT_EQ(request.inputs, batches[i]);
      EXPECT_EQ(request.po2, 14u);
      EXPECT_EQ(request.control_root, *kBuiltinKeccakControlRoot);
      EXPECT_EQ(request.claim_digest, testing::keccak_leaf(batches, i).claim);
    }
    const Assumption root = testing::expected_keccak_root(batches);
    EXPECT_EQ(root.control_root, batches.size() == 1 ? *kBuiltinKeccakControlRoot : *kBuiltinRecursionControlRoot);
    ASSERT_EQ(session->assumptions.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Assumption>(session->assumptions[0].receipt.entry));
    EXPECT_EQ(std::get<Assumption>(session->assumptions[0].receipt.entry), root);
    const auto root_bytes = root.claim.bytes();
    ASSERT_TRUE(session->journal);
    EXPECT_EQ(session->journal->bytes, std::vector<uint8_t>(root_bytes.begin(), root_bytes.end()));

    // The claim: the journal and no assumption (the Keccak root is left out).
    auto claim = compute_session_claim(*session);
    ASSERT_TRUE(claim.ok()) << claim.error().to_string();
    EXPECT_TRUE(claim->output.value_if()->value().assumptions.value_if()->entries.empty());

    VerifierContext ctx = VerifierContext::default_context();
    ctx.dev_mode = true;
    Result<ProveInfo> info = DevModeProverBackend().prove_session(ctx, *session);
    ASSERT_TRUE(info.ok()) << info.error().to_string();
    auto ok = verify_receipt_with_context(info->receipt, ctx, image_id);
    EXPECT_TRUE(ok.ok()) << ok.error().to_error().to_string();
  }
}

}  // namespace
}  // namespace ornix
