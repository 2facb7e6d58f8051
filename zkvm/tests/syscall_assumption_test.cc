// SYS_KECCAK, SYS_VERIFY_INTEGRITY and SYS_VERIFY_INTEGRITY2.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "exec_fixture.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {
namespace {

using exec_testing::SyscallHarness;
using rv32im::SyscallReply;
namespace nr = syscall_name;

// Guest address of the 200-byte state; mode 0 with this address permutes it, and the result comes
// back in the 50-word reply buffer.
constexpr uint32_t kStateAddr = 0x20000;

// SHA3-256 of a short message by one Keccak permutation through the syscall.
std::vector<uint8_t> sha3_by_syscall(SyscallHarness& h, std::string_view msg) {
  // Single-block SHA3-256 padding: the 0x06 domain byte goes right after the message and 0x80 goes
  // into byte 135, the last byte of the 136-byte rate. A 135-byte message gets both in byte 135,
  // and longer messages do not fit this path.
  std::vector<uint8_t> state(200, 0);
  std::copy(msg.begin(), msg.end(), state.begin());
  state[msg.size()] ^= 0x06;
  state[135] ^= 0x80;
  h.poke(kStateAddr, state);
  // Mode 0 is the permute, and its buffer must be exactly 50 words, one 200-byte state.
  h.set_args(0, kStateAddr);
  auto r = h.call(nr::KECCAK, 50);
  EXPECT_TRUE(r.ok()) << r.error().to_string();
  std::vector<uint8_t> out = h.buffer_bytes(200);
  // The first 32 bytes of the permuted state are the SHA3-256 digest.
  out.resize(32);
  return out;
}

std::vector<uint8_t> openssl_sha3(std::string_view msg) {
  std::vector<uint8_t> out(32);
  unsigned int len = 0;
  // Reference digest; the length written to len is not checked.
  EVP_Digest(msg.data(), msg.size(), out.data(), &len, EVP_sha3_256(), nullptr);
  return out;
}

TEST(SyscallKeccak, PermuteIsKeccakF1600) {
  SyscallHarness h(default_executor_env());
  for (std::string_view msg : {"", "abc", "the quick brown fox"})
    EXPECT_EQ(sha3_by_syscall(h, msg), openssl_sha3(msg)) << msg;
  // Three permutes are counted, each with size 0.
  EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::KeccakPermute)], (SyscallMetric{3, 0}));
}

TEST(SyscallKeccak, RefusesBuffersOtherThanOneState) {
  SyscallHarness h(default_executor_env());
  h.set_args(0, kStateAddr);
  // Only a 50-word buffer is accepted; 49 and 51 show that one word off in either direction is
  // refused.
  for (size_t words : {0, 1, 49, 51, 1024})
    EXPECT_EQ(h.call(nr::KECCAK, words).error().message(), "invalid sys_keccak_permute") << words;
  h.set_args(2, kStateAddr);
  EXPECT_EQ(h.call(nr::KECCAK, 50).error().message(), "sys_keccak: invalid mode: 2");
  // Refused calls leave the permute count at zero.
  EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::KeccakPermute)].count, 0u);
}

TEST(SyscallKeccak, BatchFillsThenProveMakesARequest) {
  struct Case {
    std::optional<uint32_t> po2;
    uint64_t capacity;
  };
  // Batch capacity depends on keccak_max_po2: with none set the request uses po2 17 and 655 states
  // fit; with po2 14 only 81 fit.
  for (const Case& c : {Case{std::nullopt, 655}, Case{14, 81}}) {
    ExecutorEnv env = default_executor_env();
    env.keccak_max_po2 = c.po2;
    SyscallHarness h(std::move(env));
    std::vector<uint8_t> state(200, 0);
    for (uint64_t i = 0; i < c.capacity; ++i) {
      state[0] = uint8_t(i);
      h.poke(kStateAddr, state);
      h.set_args(0, kStateAddr);
      auto r = h.call(nr::KECCAK, 50);
      ASSERT_TRUE(r.ok());
      // a0 turns 1 only on the call that fills the batch, for example the 81st call with po2 14;
      // every earlier call returns 0.
      EXPECT_EQ(r.value().a0, i + 1 == c.capacity ? 1u : 0u);
    }
    h.set_args(0, kStateAddr);
    EXPECT_EQ(h.call(nr::KECCAK, 50).error().message(), "keccak batch is full, prove must be called");

    const Digest claim{{1, 2, 3, 4, 5, 6, 7, 8}};
    const Digest root{{9, 9, 9, 9, 9, 9, 9, 9}};
    h.poke(0x30000, claim.bytes());
    h.poke(0x30020, root.bytes());
    // Mode 1 is the prove, with the claim digest at 0x30000 and the control root 32 bytes later at
    // 0x30020. It takes no buffer, so a one-word buffer is refused.
    h.set_args(1, 0x30000, 0x30020);
    EXPECT_EQ(h.call(nr::KECCAK, 1).error().message(), "invalid sys_keccak_prove");
    ASSERT_TRUE(h.call(nr::KECCAK).ok());
    // With no coprocessor in the environment, the request is queued in the state's pending
    // requests.
    auto pending = h.state().pending_keccak_requests.borrow();
    ASSERT_EQ(pending->size(), 1u);
    const ProveKeccakRequest& req = pending->front();
    EXPECT_EQ(req.claim_digest, claim);
    EXPECT_EQ(req.control_root, root);
    EXPECT_EQ(req.po2, c.po2.value_or(17));
    ASSERT_EQ(req.inputs.size(), c.capacity);
    // The input states, in permute order, not their images.
    EXPECT_EQ(req.inputs[1][0], 1u);
    EXPECT_EQ(req.inputs[1][1], 0u);
    // The prove metric counts one call with size 2 to the po2, for example 16384 for po2 14.
    EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::KeccakProve)],
              (SyscallMetric{1, uint64_t{1} << c.po2.value_or(17)}));
    // After the prove the batch takes states again.
    h.set_args(0, kStateAddr);
    // The prove empties the batch, so a permute is accepted again.
    EXPECT_TRUE(h.call(nr::KECCAK, 50).ok());
  }
}

class RecordingCoprocessor final : public CoprocessorCallback {
 public:
  // Keeps a copy of every request and reports success.
  Status prove_keccak(const ProveKeccakRequest& request) override {
    requests.push_back(request);
    return {};
  }
  std::vector<ProveKeccakRequest> requests;
};

TEST(SyscallKeccak, CoprocessorTakesTheRequest) {
  ExecutorEnv env = default_executor_env();
  auto cp = std::make_unique<RecordingCoprocessor>();
  // The raw pointer is taken before the unique_ptr moves into the shared cell, so the requests can
  // be read afterwards.
  RecordingCoprocessor* raw = cp.get();
  env.coprocessor = SharedCell<CoprocessorCallback>::from(std::move(cp));
  SyscallHarness h(std::move(env));
  h.set_args(1, 0x30000, 0x30020);
  ASSERT_TRUE(h.call(nr::KECCAK).ok());
  EXPECT_EQ(raw->requests.size(), 1u);
  // No permute came before the prove, so the request has no inputs; with a coprocessor set,
  // nothing is queued as pending.
  EXPECT_TRUE(raw->requests[0].inputs.empty());
  EXPECT_TRUE(h.state().pending_keccak_requests.borrow()->empty());
}

// A fake receipt whose claim is only its digest.
AssumptionReceipt fake_receipt(const Digest& claim) {
  // The claim is pruned to the given digest, so only the digest is there to match.
  return AssumptionReceipt{
      InnerReceipt<Unknown>{FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(claim)}}};
}

void poke_assumption(SyscallHarness& h, const Digest& c, const Digest& r) {
  // The claim digest and the control root are laid 32 bytes apart; only the claim's address is
  // passed as an argument.
  h.poke(0x30000, c.bytes());
  h.poke(0x30020, r.bytes());
  h.set_args(0x30000);
}

TEST(SyscallVerify, MatchesByClaimAndControlRoot) {
  const Digest c{{1, 1, 1, 1, 1, 1, 1, 1}};
  const Digest r{{2, 2, 2, 2, 2, 2, 2, 2}};
  ExecutorEnv env = default_executor_env();
  env.assumptions.borrow_mut()->push_back(fake_receipt(c));
  SyscallHarness h(std::move(env));

  // The zero control root takes the first entry with the claim, of any kind.
  poke_assumption(h, c, Digest::zero());
  ASSERT_TRUE(h.call(nr::VERIFY_INTEGRITY).ok());
  // A fake receipt cannot back a named control root.
  poke_assumption(h, c, r);
  auto miss = h.call(nr::VERIFY_INTEGRITY);
  ASSERT_FALSE(miss.ok());
  EXPECT_EQ(miss.error().message(), "sys_verify_integrity: no receipt found to resolve assumption: claim digest " +
                                        c.to_hex() + ", control root " + r.to_hex());
  // An unresolved assumption recorded by SYS_VERIFY_INTEGRITY2 can.
  ASSERT_TRUE(h.call(nr::VERIFY_INTEGRITY2).ok());
  ASSERT_TRUE(h.call(nr::VERIFY_INTEGRITY).ok());
  // Neither syscall takes a buffer, so a one-word buffer is refused by both.
  EXPECT_EQ(h.call(nr::VERIFY_INTEGRITY, 1).error().message(), "invalid sys_verify call");
  EXPECT_EQ(h.call(nr::VERIFY_INTEGRITY2, 1).error().message(), "invalid sys_verify2 call");

  const auto& used = h.state().used_assumptions->list;
  // The three successful calls are listed: index 0 is the last SYS_VERIFY_INTEGRITY, index 1 the
  // SYS_VERIFY_INTEGRITY2, and index 2 the first call, made with the zero root.
  ASSERT_EQ(used.size(), 3u);  // latest first
  EXPECT_EQ(used[0].assumption, (Assumption{c, r}));
  EXPECT_EQ(used[0].receipt, (AssumptionReceipt{Assumption{c, r}}));
  EXPECT_EQ(used[2].assumption, (Assumption{c, Digest::zero()}));
  EXPECT_EQ(used[2].receipt, fake_receipt(c));
  EXPECT_EQ(h.env().assumptions.borrow()->size(), 2u);
  auto metrics = h.state().metrics.borrow();
  // Only the two successful SYS_VERIFY_INTEGRITY calls count, 64 bytes each, giving 128; the
  // failed call between them is not counted.
  EXPECT_EQ((*metrics)[size_t(SyscallKind::VerifyIntegrity)], (SyscallMetric{2, 128}));
  EXPECT_EQ((*metrics)[size_t(SyscallKind::VerifyIntegrity2)], (SyscallMetric{1, 64}));
}

TEST(SyscallVerify, SuccinctReceiptMatchesItsControlRoot) {
  const Digest c{{3, 3, 3, 3, 3, 3, 3, 3}};
  SuccinctReceipt<Unknown> s{{}, Digest{{7, 7, 7, 7, 7, 7, 7, 7}}, MaybePruned<Unknown>::from_digest(c), "sha-256",
                             Digest{}, MerkleProof{1, {Digest{{5, 5, 5, 5, 5, 5, 5, 5}}}}};
  const auto suite = hash_suite_by_name("sha-256");
  // Proof index 1 puts the id on the right, so with one sibling the root is hash_pair(sibling,
  // id).
  const Digest root = suite->hashfn->hash_pair(s.control_inclusion_proof.digests[0], s.control_id);

  ExecutorEnv env = default_executor_env();
  env.assumptions.borrow_mut()->push_back(fake_receipt(c));
  // The fake receipt with the same claim comes first; under a named root it is passed over and the
  // succinct receipt is used.
  env.assumptions.borrow_mut()->push_back(AssumptionReceipt{InnerReceipt<Unknown>{s}});
  SyscallHarness h(std::move(env));
  poke_assumption(h, c, root);
  ASSERT_TRUE(h.call(nr::VERIFY_INTEGRITY).ok());
  EXPECT_TRUE(std::holds_alternative<InnerReceipt<Unknown>>(h.state().used_assumptions->list[0].receipt.entry));

  // h.env() reaches the environment the harness holds, so replacing the last assumption changes
  // what the next syscall sees; the lambda builds the damaged copy in place.
  h.env().assumptions.borrow_mut()->back() = [&] {
    SuccinctReceipt<Unknown> bad = s;
    bad.hashfn = "nope";
    return AssumptionReceipt{InnerReceipt<Unknown>{bad}};
  }();
  EXPECT_EQ(h.call(nr::VERIFY_INTEGRITY).error().message(), "unsupported hash function: nope");

  // A proof digest that "poseidon2" cannot hash (a word of p or more) is an error, not a stop.
  h.env().assumptions.borrow_mut()->back() = [&] {
    SuccinctReceipt<Unknown> bad = s;
    bad.hashfn = "poseidon2";
    bad.control_inclusion_proof.digests[0].words[3] = 0x78000001;
    return AssumptionReceipt{InnerReceipt<Unknown>{bad}};
  }();
  EXPECT_EQ(h.call(nr::VERIFY_INTEGRITY).error().message(), "merkle proof digest is not canonical");
}

}  // namespace
}  // namespace ornix
