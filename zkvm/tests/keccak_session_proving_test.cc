// Whole runs of the Keccak test guest through the local backend. The guest permutes states
// through SYS_KECCAK, asks for a proof of each batch, folds the requests' assumptions in its own
// mountain range and registers the root as an assumption of the run. The backend proves and
// lifts each request, folds the lifts by union into the Keccak root receipt, which resolves
// that assumption in the composite receipt and, compressed, in the succinct receipt.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "binfmt/program_binary.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/receipt/known_ids.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix {
namespace {

using Batches = std::vector<std::vector<KeccakState>>;

std::vector<uint8_t> keccak_guest() {
  std::ifstream f(ORNIX_KECCAK_GUEST, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// One batch per entry of `states`, of that many random states.
Batches batches_of(const std::vector<size_t>& states) {
  std::mt19937_64 rng(states.size());
  Batches out;
  for (size_t n : states) {
    out.emplace_back(n);
    for (KeccakState& s : out.back())
      for (uint64_t& lane : s) lane = rng();
  }
  return out;
}

// The guest's input: both control roots, then the batches; one segment (po2 at most 16), Keccak
// proofs of po2 14.
ExecutorEnv keccak_env(const Batches& batches) {
  ExecutorEnvBuilder b;
  auto put = [&b](uint32_t w) { EXPECT_TRUE(b.write(w).ok()); };
  for (uint32_t w : kBuiltinKeccakControlRoot->words) put(w);
  for (uint32_t w : kBuiltinRecursionControlRoot->words) put(w);
  put(static_cast<uint32_t>(batches.size()));
  for (const auto& batch : batches) {
    put(static_cast<uint32_t>(batch.size()));
    for (const KeccakState& s : batch)
      for (uint64_t lane : s) {
        put(static_cast<uint32_t>(lane));
        put(static_cast<uint32_t>(lane >> 32));
      }
  }
  b.env().segment_limit_po2 = 16;
  Result<ExecutorEnv> env = b.build();
  EXPECT_TRUE(env.ok());
  env->keccak_max_po2 = 14;
  return std::move(*env);
}

Assumption leaf(const Batches& batches, size_t i) {
  return Assumption{keccak_claim_digest(ProveKeccakRequest{{}, 14, *kBuiltinKeccakControlRoot, batches[i]}),
                    *kBuiltinKeccakControlRoot};
}

Assumption united(const Assumption& a, const Assumption& b) { return union_assumption(a, b).value(); }

// The Keccak root assumption written out per request count: one union fewer than requests,
// in the shape of the mountain range.
Assumption expected_root(const Batches& batches) {
  auto l = [&](size_t i) { return leaf(batches, i); };
  switch (batches.size()) {
    case 1: return l(0);
    case 2: return united(l(1), l(0));
    case 3: return united(united(l(1), l(0)), l(2));
    default: return united(united(l(3), l(2)), united(l(1), l(0)));
  }
}

VerifierContext real_context() {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  return ctx;
}

SuccinctReceipt<Unknown>& keccak_receipt_of(Receipt& r) {
  return std::get<SuccinctReceipt<Unknown>>(std::get<CompositeReceipt>(r.inner.kind).assumption_receipts[0].kind);
}

// The states of each request, and whether the run is compressed too.
struct Shape {
  std::vector<size_t> states;
  bool compress;
};

class KeccakSession : public ::testing::TestWithParam<Shape> {};

TEST_P(KeccakSession, ProvesIntoCompositeAndSuccinctReceipts) {
  unsetenv("ORNIX_DEV_MODE");
  const std::vector<uint8_t> program = keccak_guest();
  if (program.empty()) GTEST_SKIP() << "no riscv32 toolchain: the Keccak test guest was not built";
  const Batches batches = batches_of(GetParam().states);
  const Assumption root = expected_root(batches);

  auto executor = ZkvmExecutor::create(keccak_env(batches), program);
  ASSERT_TRUE(executor.ok()) << executor.error().to_string();
  Result<Session> session = (*executor)->run();
  ASSERT_TRUE(session.ok()) << session.error().to_string();

  // The guest's requests and its one assumption, as the host computes them.
  ASSERT_EQ(session->pending_keccak_requests.size(), batches.size());
  for (size_t i = 0; i < batches.size(); ++i) {
    const ProveKeccakRequest& request = session->pending_keccak_requests[i];
    EXPECT_EQ(request.inputs, batches[i]);
    EXPECT_EQ(request.po2, 14u);
    EXPECT_EQ(request.control_root, *kBuiltinKeccakControlRoot);
    EXPECT_EQ(request.claim_digest, leaf(batches, i).claim);
  }
  ASSERT_EQ(session->assumptions.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<Assumption>(session->assumptions[0].receipt.entry));
  EXPECT_EQ(std::get<Assumption>(session->assumptions[0].receipt.entry), root);

  // The session claim leaves the Keccak root out of its assumptions.
  auto session_claim = compute_session_claim(*session);
  ASSERT_TRUE(session_claim.ok()) << session_claim.error().to_string();
  const Output& claimed = session_claim->output.value_if()->value();
  EXPECT_TRUE(claimed.assumptions.value_if()->entries.empty());

  LocalProverBackend backend(ProverOpts::default_opts());
  Result<ProveInfo> proved = backend.prove_session(real_context(), *session);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  Receipt& good = proved->receipt;
  const CompositeReceipt& composite = std::get<CompositeReceipt>(good.inner.kind);
  EXPECT_EQ(digest_of(*composite_claim(composite)), digest_of(*session_claim));
  ASSERT_EQ(composite.assumption_receipts.size(), 1u);
  const SuccinctReceipt<Unknown>& keccak = keccak_receipt_of(good);
  // The root receipt proves the root assumption: one lift, or the unions of the mountain range
  // (its claim is the union tree above).
  EXPECT_EQ(*keccak.claim.pruned_if(), root.claim);
  EXPECT_EQ(control_root(keccak).value(), root.control_root);
  EXPECT_EQ(root.control_root, batches.size() == 1 ? *kBuiltinKeccakControlRoot : *kBuiltinRecursionControlRoot);
  const auto root_bytes = root.claim.bytes();
  EXPECT_EQ(good.journal.bytes, std::vector<uint8_t>(root_bytes.begin(), root_bytes.end()));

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
  ASSERT_TRUE(std::holds_alternative<SuccinctReceipt<ReceiptClaim>>(succinct->inner.kind));
  ok = verify_receipt_with_context(*succinct, real_context(), image_id);
  ASSERT_TRUE(ok.ok()) << ok.error().to_error().to_string();
  Receipt changed = *succinct;
  std::get<SuccinctReceipt<ReceiptClaim>>(changed.inner.kind).seal[100] ^= 1;
  EXPECT_FALSE(verify_receipt_with_context(changed, real_context(), image_id).ok());
}

// The unverified union folded in place over two lifts: the result proves the union of their
// assumptions under the recursion control root; a damaged lift stops the union program and
// leaves the receipt to update as it was.
TEST(KeccakUnion, InPlaceFoldsTwoLiftsAndRefusesADamagedOne) {
  const Batches batches = batches_of({1, 2});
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
  const Assumption expected = united(leaf(batches, 0), leaf(batches, 1));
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
  SuccinctReceipt<Unknown> claim = into;
  claim.claim = MaybePruned<Unknown>::from_digest(leaf(batches, 0).claim);
  EXPECT_FALSE(verify(claim).ok());
}

// One request; three of different sizes (two unions: one while inserting, one in the root's
// fold); four (three unions, all while inserting), not compressed to keep the group short.
INSTANTIATE_TEST_SUITE_P(Requests, KeccakSession,
                         ::testing::Values(Shape{{2}, true}, Shape{{1, 2, 1}, true}, Shape{{1, 1, 1, 1}, false}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.states.size()) + "_requests";
                         });

}  // namespace
}  // namespace ornix

