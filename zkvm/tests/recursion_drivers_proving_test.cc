// The recursion drivers over real recursion proofs. Succinct receipts of chosen claims come
// from a test-only program that publishes the claim it reads (claim_injector.h); join,
// resolve, union and identity then run the generated programs over them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/claim_words.h"
#include "zkvm/claim/conditional_claim.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_drivers.h"
#include "zkvm/tests/claim_injector.h"
#include "zkvm/tests/proof_timing.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;
using testing::digest_of_byte;

using testing::seconds_since;

const testing::InjectorEnv& env() { return testing::injector_env(); }

using testing::claim_a;
using testing::claim_b;

// Each case runs in a process of its own, so each receipt is proved on first use only: a case
// pays for the receipts it reads, not for the whole set.
using testing::timed;

const SuccinctReceipt<ReceiptClaim>& receipt_a() {
  static const auto r = timed("claim receipt a", [] { return env().inject(claim_a()); });
  return r;
}

const SuccinctReceipt<ReceiptClaim>& receipt_b() {
  static const auto r = timed("claim receipt b", [] { return env().inject(claim_b()); });
  return r;
}

const SuccinctReceipt<ReceiptClaim>& joined() {
  static const auto r = timed("join", [] {
    auto out = join(env().programs, receipt_a(), receipt_b());
    if (!out.ok()) fatal(out.error().to_string());
    return std::move(*out);
  });
  return r;
}

const SuccinctReceipt<ReceiptClaim>& resolved() {
  static const auto r = timed("resolve", [] {
    auto out = resolve(env().programs, joined(), into_unknown(SuccinctReceipt<ReceiptClaim>(receipt_a())));
    if (!out.ok()) fatal(out.error().to_string());
    return std::move(*out);
  });
  return r;
}

VerifyStatus check(const SuccinctReceipt<ReceiptClaim>& r, const VerifierContext& ctx) {
  return verify_inner_integrity(InnerReceipt<ReceiptClaim>{r}, ctx);
}

TEST(RecursionDriversTest, JoinSpansBothRunsAndEachDamageFails) {
  const ReceiptClaim expected = join_claims(receipt_a().claim, receipt_b().claim).value();
  EXPECT_EQ(digest_of(joined().claim), digest_of(expected));
  EXPECT_EQ(joined().control_id, recursion::kBuiltinPoseidon2ControlIds[1].control_id);
  ASSERT_TRUE(check(joined(), env().ctx).ok());

  struct Case {
    const char* what;
    void (*damage)(SuccinctReceipt<ReceiptClaim>&);
    Code code;
  };
  const Case cases[] = {
      {"seal word", [](auto& x) { x.seal[x.seal.size() / 2] ^= 1; }, Code::ProofInvalid},
      {"claim", [](auto& x) { x.claim = MaybePruned<ReceiptClaim>::from_value(claim_a()); }, Code::JournalDigestDiffers},
      {"control id", [](auto& x) { x.control_id.words[3] ^= 8; }, Code::ControlIdMismatch},
      {"inclusion-proof step", [](auto& x) { x.control_inclusion_proof.digests[6].words[0] ^= 1; },
       Code::ControlIdMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SuccinctReceipt<ReceiptClaim> bad = joined();
    c.damage(bad);
    auto status = check(bad, env().ctx);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), c.code) << status.error().message();
  }
  // Joined the wrong way round, b's post state is not a's pre state: the program fails.
  EXPECT_FALSE(join(env().programs, receipt_b(), receipt_a()).ok());
}

TEST(RecursionDriversTest, ControlIdOutsideTheBuiltInSetFails) {
  // The injector's receipt, relabelled for the built-in parameters: its id is not in the group.
  SuccinctReceipt<ReceiptClaim> r = receipt_a();
  const VerifierContext builtin = VerifierContext::default_context();
  r.verifier_parameters = digest_of(*builtin.succinct_verifier_parameters);
  auto status = check(r, builtin);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code(), Code::ControlIdMismatch);
  EXPECT_EQ(std::find(kAllowedRecursionControlIds.begin(), kAllowedRecursionControlIds.end(), env().injector_id),
            kAllowedRecursionControlIds.end());
}

TEST(RecursionDriversTest, ResolveRemovesTheHeadAssumption) {
  const ReceiptClaim expected = check_conditional_claim(*joined().claim.value_if(), digest_of(claim_a())).value();
  EXPECT_EQ(digest_of(resolved().claim), digest_of(expected));
  const Output& out = **resolved().claim.value_if()->output.value_if();
  EXPECT_TRUE(out.assumptions.value_if()->entries.empty());
  EXPECT_TRUE(check(resolved(), env().ctx).ok());
  // An assumption receipt that is not the head's claim is refused before the run.
  auto wrong = resolve(env().programs, joined(), into_unknown(SuccinctReceipt<ReceiptClaim>(receipt_b())));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().to_string(), "assumption receipt claim does not match head of assumptions list");
}

TEST(RecursionDriversTest, UnionOfTwoSuccinctReceipts) {
  const auto a = into_unknown(SuccinctReceipt<ReceiptClaim>(receipt_a()));
  const auto b = into_unknown(SuccinctReceipt<ReceiptClaim>(receipt_b()));
  const auto t = std::chrono::steady_clock::now();
  auto u = union_receipts(env().programs, b, a);
  ASSERT_TRUE(u.ok()) << u.error().to_string();
  std::printf("union: %.1f s\n", seconds_since(t));
  const Digest da = digest_of(Assumption{*a.claim.pruned_if(), env().root});
  const Digest db = digest_of(Assumption{*b.claim.pruned_if(), env().root});
  const UnionClaim& claim = *u->claim.value_if();
  EXPECT_EQ(claim.left, std::min(da, db));
  EXPECT_EQ(claim.right, std::max(da, db));
  auto status = verify_succinct_integrity(seal_ref(*u, digest_of(claim)), env().ctx);
  EXPECT_TRUE(status.ok()) << status.error().message();
  // Another claim digest fails.
  EXPECT_EQ(verify_succinct_integrity(seal_ref(*u, da), env().ctx).error().code(), Code::JournalDigestDiffers);
}

TEST(RecursionDriversTest, IdentityToPoseidon254VerifiesUnderThatSuite) {
  const SuccinctReceipt<ReceiptClaim>& a = receipt_a();
  const auto t = std::chrono::steady_clock::now();
  auto id = prove_identity_poseidon_254(env().programs, a);
  ASSERT_TRUE(id.ok()) << id.error().to_string();
  std::printf("identity (poseidon_254): %.1f s\n", seconds_since(t));
  EXPECT_EQ(id->hashfn, "poseidon_254");
  EXPECT_EQ(id->control_id, *kBuiltinBn254ControlId);
  EXPECT_EQ(digest_of(id->claim), digest_of(a.claim));
  VerifierContext ctx = VerifierContext::default_context();
  ctx.suites.emplace("poseidon_254", *hash_suite_by_name("poseidon_254"));
  ctx.succinct_verifier_parameters = succinct_parameters(control_root(*id).value(), control_root(a).value());
  auto status = check(*id, ctx);
  ASSERT_TRUE(status.ok()) << status.error().message();
  // Without the suite in the context, the receipt's suite is unknown.
  ctx.suites.erase("poseidon_254");
  EXPECT_EQ(check(*id, ctx).error().code(), Code::HashSuiteInvalid);
}

}  // namespace
}  // namespace ornix
