// The recursion drivers over real recursion proofs. Succinct receipts of chosen claims come
// from a test-only program that publishes the claim it reads (it is in the allowed set of these
// tests only, never in the built-in one); join, resolve, union and identity then run the
// generated programs over them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/gen/claim_cells.h"
#include "circuit-recursion/program/control_id.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/claim_words.h"
#include "zkvm/claim/conditional_claim.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_drivers.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;
using testing::digest_of_byte;

// Reads D8(root) and a claim's 74 words; outputs the words and publishes the root and the
// claim's digest.
recursion::RecursionProgram claim_injector() {
  recursion::ProgramBuilder b;
  recursion::gen::Recorder r(b);
  const auto root = r.read_integers(8);
  const recursion::gen::ClaimCells c = recursion::gen::claim_cells(r, r.read_elems(recursion::gen::kClaimWordCount));
  for (const auto& w : c.words) b.output(r.cell(w));
  const auto pre = recursion::gen::system_state_digest(r, c.pre_root, c.pre_pc);
  const auto post = recursion::gen::system_state_digest(r, c.post_root, c.post_pc);
  const auto d = recursion::gen::receipt_claim_digest(r, c.input, pre, post, c.output, c.sys_exit, c.user_exit);
  return b.finish(r.digest_of(root).base, recursion::gen::digest_block(r, d)).value();
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct Env {
  recursion::RecursionProgram injector = claim_injector();
  Digest injector_id = recursion::control_id(injector, *hash_suite_by_name("poseidon2"));
  RecursionPrograms programs = [this] {
    RecursionPrograms p = RecursionPrograms::builtin();
    p.control_ids.push_back(injector_id);
    return p;
  }();
  Digest root = programs.control_root().value();
  VerifierContext ctx = programs.verifier_context().value();

  SuccinctReceipt<ReceiptClaim> inject(const ReceiptClaim& claim) const {
    recursion::RecursionProver prover(injector, "poseidon2");
    prover.add_input_digest(root, recursion::DigestForm::kWords);
    std::vector<Fp> words;
    EXPECT_TRUE(append_claim_as_program_input(MaybePruned<ReceiptClaim>::from_value(claim), words).ok());
    std::vector<uint32_t> raw;
    for (Fp w : words) raw.push_back(w.raw());
    prover.add_words(raw);
    auto out = prover.run();
    if (!out.ok()) fatal(out.error().to_string());
    return succinct_receipt_from_recursion(std::move(*out), injector_id, MaybePruned<ReceiptClaim>::from_value(claim),
                                           "poseidon2", programs.control_ids, root)
        .value();
  }
};

const Env& env() {
  static const Env e;
  return e;
}

// A split run S0 -> S1, then a run S1 -> S2 that halts with a journal and assumes A's claim
// (under the zero root: the root of the receipt that assumes it).
ReceiptClaim claim_a() { return testing::split_claim(testing::state_value(0x1000, 1), 2); }
ReceiptClaim claim_b() {
  ReceiptClaim c = testing::split_claim(testing::state_value(0x2000, 2), 3);
  c.exit_code = ExitCode::halted(0);
  c.output = present_output(
      testing::output_with({7, 8, 9}, {MaybePruned<Assumption>::from_value(Assumption{digest_of(claim_a()), {}})}));
  return c;
}

struct Receipts {
  SuccinctReceipt<ReceiptClaim> a, b;
  std::optional<SuccinctReceipt<ReceiptClaim>> joined_, resolved_;
  const SuccinctReceipt<ReceiptClaim>& joined() const { return *joined_; }
  const SuccinctReceipt<ReceiptClaim>& resolved() const { return *resolved_; }
};

const Receipts& receipts() {
  static const Receipts r = [] {
    auto t = std::chrono::steady_clock::now();
    Receipts out{env().inject(claim_a()), env().inject(claim_b()), std::nullopt, std::nullopt};
    std::printf("two claim receipts: %.1f s\n", seconds_since(t));
    t = std::chrono::steady_clock::now();
    auto joined = join(env().programs, out.a, out.b);
    if (!joined.ok()) fatal(joined.error().to_string());
    out.joined_ = std::move(*joined);
    std::printf("join: %.1f s\n", seconds_since(t));
    t = std::chrono::steady_clock::now();
    auto resolved = resolve(env().programs, out.joined(), into_unknown(SuccinctReceipt<ReceiptClaim>(out.a)));
    if (!resolved.ok()) fatal(resolved.error().to_string());
    out.resolved_ = std::move(*resolved);
    std::printf("resolve: %.1f s\n", seconds_since(t));
    return out;
  }();
  return r;
}

VerifyStatus check(const SuccinctReceipt<ReceiptClaim>& r, const VerifierContext& ctx) {
  return verify_inner_integrity(InnerReceipt<ReceiptClaim>{r}, ctx);
}

TEST(RecursionDriversTest, JoinSpansBothRunsAndEachDamageFails) {
  const Receipts& r = receipts();
  const ReceiptClaim expected = join_claims(r.a.claim, r.b.claim).value();
  EXPECT_EQ(digest_of(r.joined().claim), digest_of(expected));
  EXPECT_EQ(r.joined().control_id, recursion::kBuiltinPoseidon2ControlIds[1].control_id);
  ASSERT_TRUE(check(r.joined(), env().ctx).ok());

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
    SuccinctReceipt<ReceiptClaim> bad = r.joined();
    c.damage(bad);
    auto status = check(bad, env().ctx);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), c.code) << status.error().message();
  }
  // Joined the wrong way round, b's post state is not a's pre state: the program fails.
  EXPECT_FALSE(join(env().programs, r.b, r.a).ok());
}

TEST(RecursionDriversTest, ControlIdOutsideTheBuiltInSetFails) {
  // The injector's receipt, relabelled for the built-in parameters: its id is not in the group.
  SuccinctReceipt<ReceiptClaim> r = receipts().a;
  const VerifierContext builtin = VerifierContext::default_context();
  r.verifier_parameters = digest_of(*builtin.succinct_verifier_parameters);
  auto status = check(r, builtin);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code(), Code::ControlIdMismatch);
  EXPECT_EQ(std::find(kAllowedRecursionControlIds.begin(), kAllowedRecursionControlIds.end(), env().injector_id),
            kAllowedRecursionControlIds.end());
}

TEST(RecursionDriversTest, ResolveRemovesTheHeadAssumption) {
  const Receipts& r = receipts();
  const ReceiptClaim expected = check_conditional_claim(*r.joined().claim.value_if(), digest_of(claim_a())).value();
  EXPECT_EQ(digest_of(r.resolved().claim), digest_of(expected));
  const Output& out = **r.resolved().claim.value_if()->output.value_if();
  EXPECT_TRUE(out.assumptions.value_if()->entries.empty());
  EXPECT_TRUE(check(r.resolved(), env().ctx).ok());
  // An assumption receipt that is not the head's claim is refused before the run.
  auto wrong = resolve(env().programs, r.joined(), into_unknown(SuccinctReceipt<ReceiptClaim>(r.b)));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().to_string(), "assumption receipt claim does not match head of assumptions list");
}

TEST(RecursionDriversTest, UnionOfTwoSuccinctReceipts) {
  const Receipts& r = receipts();
  const auto a = into_unknown(SuccinctReceipt<ReceiptClaim>(r.a));
  const auto b = into_unknown(SuccinctReceipt<ReceiptClaim>(r.b));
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
  const Receipts& r = receipts();
  const auto t = std::chrono::steady_clock::now();
  auto id = prove_identity_poseidon_254(env().programs, r.a);
  ASSERT_TRUE(id.ok()) << id.error().to_string();
  std::printf("identity (poseidon_254): %.1f s\n", seconds_since(t));
  EXPECT_EQ(id->hashfn, "poseidon_254");
  EXPECT_EQ(id->control_id, *kBuiltinBn254ControlId);
  EXPECT_EQ(digest_of(id->claim), digest_of(r.a.claim));
  VerifierContext ctx = VerifierContext::default_context();
  ctx.suites.emplace("poseidon_254", *hash_suite_by_name("poseidon_254"));
  ctx.succinct_verifier_parameters = succinct_parameters(control_root(*id).value(), control_root(r.a).value());
  auto status = check(*id, ctx);
  ASSERT_TRUE(status.ok()) << status.error().message();
  // Without the suite in the context, the receipt's suite is unknown.
  ctx.suites.erase("poseidon_254");
  EXPECT_EQ(check(*id, ctx).error().code(), Code::HashSuiteInvalid);
}

}  // namespace
}  // namespace ornix
