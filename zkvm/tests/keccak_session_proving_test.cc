// Whole runs of the Keccak test guest through the local backend: each Keccak request is proved
// and lifted, the lifts folded by union into the Keccak root receipt, which resolves the run's
// Keccak root assumption in the composite receipt and, compressed, in the succinct receipt.
// What the guest's runs leave in the session is checked without proving in keccak_guest_test.
#include <gtest/gtest.h>

#include <string>

#include "binfmt/program_binary.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_drivers.h"
#include "zkvm/tests/keccak_guest_fixture.h"

namespace ornix {
namespace {

using testing::Batches;

VerifierContext real_context() {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  return ctx;
}

SuccinctReceipt<Unknown>& keccak_receipt_of(Receipt& r) {
  return *std::get<CompositeReceipt>(r.inner.kind).assumption_receipts[0].succinct_if();
}

// The states of each request, and whether the run is compressed too.
struct Shape {
  std::vector<size_t> states;
  bool compress;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.states.size() << " requests"; }

class KeccakSession : public ::testing::TestWithParam<Shape> {};

TEST_P(KeccakSession, ProvesIntoCompositeAndSuccinctReceipts) {
  unsetenv("ORNIX_DEV_MODE");
  const std::vector<uint8_t> program = testing::keccak_guest();
  if (program.empty()) GTEST_SKIP() << "no riscv32 toolchain: the Keccak test guest was not built";
  const Batches batches = testing::batches_of(GetParam().states);
  const Assumption root = testing::expected_keccak_root(batches);
  Result<Session> session = testing::run_keccak_guest(program, batches);
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  ASSERT_EQ(session->pending_keccak_requests.size(), batches.size());
  auto session_claim = compute_session_claim(*session);
  ASSERT_TRUE(session_claim.ok()) << session_claim.error().to_string();

  LocalProverBackend backend(ProverOpts::default_opts());
  Result<ProveInfo> proved = backend.prove_session(real_context(), *session);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  Receipt& good = proved->receipt;
  const CompositeReceipt& composite = std::get<CompositeReceipt>(good.inner.kind);
  EXPECT_EQ(digest_of(*composite_claim(composite)), digest_of(*session_claim));
  ASSERT_EQ(composite.assumption_receipts.size(), 1u);
  // The root receipt proves the root assumption: one lift, or the unions of the mountain range
  // (its claim is the union tree of the fixture).
  const SuccinctReceipt<Unknown>& keccak = keccak_receipt_of(good);
  EXPECT_EQ(*keccak.claim.pruned_if(), root.claim);
  EXPECT_EQ(control_root(keccak).value(), root.control_root);

  const Digest image_id = ProgramBinary::decode(program).value().compute_image_id().value();
  auto ok = verify_receipt_with_context(good, real_context(), image_id);
  ASSERT_TRUE(ok.ok()) << ok.error().to_error().to_string();

  struct Case {
    const char* name;
    void (*change)(SuccinctReceipt<Unknown>&);
  };
  const Case cases[] = {
      {"seal-word", [](SuccinctReceipt<Unknown>& r) { r.seal[r.seal.size() / 3] ^= 1; }},
      {"claim", [](SuccinctReceipt<Unknown>& r) {
         Digest d = *r.claim.pruned_if();
         d.words[2] ^= 1;
         r.claim = MaybePruned<Unknown>::from_digest(d);
       }},
      {"control-id", [](SuccinctReceipt<Unknown>& r) { r.control_id.words[0] ^= 1; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Receipt changed = good;
    k.change(keccak_receipt_of(changed));
    EXPECT_FALSE(verify_receipt_with_context(changed, real_context(), image_id).ok());
  }
  Receipt dropped = good;
  std::get<CompositeReceipt>(dropped.inner.kind).assumption_receipts.clear();
  EXPECT_FALSE(verify_receipt_with_context(dropped, real_context(), image_id).ok());

  // Compression resolves the Keccak root assumption with the same receipt.
  if (!GetParam().compress) return;
  Result<Receipt> succinct = backend.compress(ProverOpts::succinct(), good);
  ASSERT_TRUE(succinct.ok()) << succinct.error().to_string();
  ASSERT_NE(succinct->inner.succinct_if(), nullptr);
  ok = verify_receipt_with_context(*succinct, real_context(), image_id);
  ASSERT_TRUE(ok.ok()) << ok.error().to_error().to_string();
  Receipt changed = *succinct;
  changed.inner.succinct_if()->seal[100] ^= 1;
  EXPECT_FALSE(verify_receipt_with_context(changed, real_context(), image_id).ok());
}

// One request; three of different sizes (two unions: one while inserting, one in the root's
// fold); four (three unions, all while inserting), not compressed to keep the group short.
INSTANTIATE_TEST_SUITE_P(Requests, KeccakSession,
                         ::testing::Values(Shape{{2}, true}, Shape{{1, 2, 1}, true}, Shape{{1, 1, 1, 1}, false}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.states.size()) + "_requests";
                         });

// A guest that names another Keccak control root: its request is proved and lifted under the
// built-in one, so no receipt is registered under the guest's assumption.
TEST(KeccakSessionRefusal, AnotherControlRootLeavesTheAssumptionUnresolved) {
  const std::vector<uint8_t> program = testing::keccak_guest();
  if (program.empty()) GTEST_SKIP() << "no riscv32 toolchain: the Keccak test guest was not built";
  Digest other = *kBuiltinKeccakControlRoot;
  other.words[5] ^= 1;
  const Batches batches = testing::batches_of({1});
  Result<Session> session = testing::run_keccak_guest(program, batches, other);
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  const Assumption stated{testing::keccak_leaf(batches, 0).claim, other};
  Result<ProveInfo> proved = LocalProverBackend(ProverOpts::default_opts()).prove_session(real_context(), *session);
  ASSERT_FALSE(proved.ok());
  EXPECT_EQ(proved.error().to_string(), "no receipt available for unresolved assumption: " + stated.debug_string());
}

// The unverified union folded in place over two lifts: the result proves the union of their
// assumptions under the recursion control root, whatever the order of the two; a damaged lift
// stops the union program and leaves the receipt to update as it was.
TEST(KeccakUnion, InPlaceFoldsTwoLiftsAndRefusesADamagedOne) {
  const Batches batches = testing::batches_of({1, 2});
  LocalProverBackend backend(ProverOpts::default_opts());
  std::vector<SuccinctReceipt<Unknown>> lifts;
  for (const auto& batch : batches) {
    ProveKeccakRequest request{{}, 14, *kBuiltinKeccakControlRoot, batch};
    request.claim_digest = keccak_claim_digest(request);
    auto r = backend.prove_keccak(request);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    lifts.push_back(std::move(*r));
  }
  const RecursionPrograms programs = RecursionPrograms::builtin();

  SuccinctReceipt<Unknown> into = lifts[0];
  SuccinctReceipt<Unknown> damaged = lifts[1];
  damaged.seal[damaged.seal.size() / 2] ^= 1;
  EXPECT_FALSE(union_in_place(programs, into, std::move(damaged)).ok());
  EXPECT_EQ(into, lifts[0]);

  const Status folded = union_in_place(programs, into, lifts[1]);
  ASSERT_TRUE(folded.ok()) << folded.error().to_string();
  const Assumption expected = testing::united(testing::keccak_leaf(batches, 0), testing::keccak_leaf(batches, 1));
  EXPECT_EQ(*into.claim.pruned_if(), expected.claim);
  EXPECT_EQ(control_root(into).value(), expected.control_root);
  const VerifierContext ctx = programs.verifier_context().value();
  auto verify = [&ctx](const SuccinctReceipt<Unknown>& r) {
    InnerReceipt<Unknown> inner;
    inner.kind = r;
    return verify_inner_integrity(inner, ctx);
  };
  auto ok = verify(into);
  EXPECT_TRUE(ok.ok()) << ok.error().to_error().to_string();
  // The union orders its operands by assumption digest: the other order folds the same claim.
  SuccinctReceipt<Unknown> swapped = lifts[1];
  ASSERT_TRUE(union_in_place(programs, swapped, lifts[0]).ok());
  EXPECT_EQ(swapped.claim, into.claim);
  EXPECT_EQ(swapped.control_id, into.control_id);
  EXPECT_TRUE(verify(swapped).ok());
  SuccinctReceipt<Unknown> claim = into;
  claim.claim = MaybePruned<Unknown>::from_digest(testing::keccak_leaf(batches, 0).claim);
  EXPECT_FALSE(verify(claim).ok());
}

}  // namespace
}  // namespace ornix
