/*
 * These tests build sessions by hand and check compute_session_claim: the states, the exit code
 * and the input pruned to the session's input digest, and the output formed from the journal and
 * its unresolved assumptions. Proven assumptions and the built-in Keccak root assumption are
 * removed, and split or limit sessions must carry nothing. The file also pins keccak_claim_digest
 * for one all-zero state. Last, it shows through a text merge how MerkleMountainAccumulator shapes
 * its peaks and root.
 */
#include "zkvm/host/server/prove/session_claim.h"

#include <gtest/gtest.h>

#include <string>

#include "zkvm/claim/claim_digest.h"

namespace ornix {
namespace {

// Pre root words 1..8, a zero post root and an input digest of all 9s. A nullopt journal leaves
// the session without one.
Session session_with(ExitCode exit, std::optional<std::vector<uint8_t>> journal) {
  Session s;
  s.exit_code = exit;
  if (journal) s.journal = Journal{*journal};
  s.pre_state = SystemState{0, Digest{{1, 2, 3, 4, 5, 6, 7, 8}}};
  s.post_state = SystemState{0, Digest::zero()};
  s.input_digest = Digest{{9, 9, 9, 9, 9, 9, 9, 9}};
  return s;
}

// The receipt is the assumption itself, so nothing resolves it and it stays in the output. The tag
// is in word 0 of the claim, and proven sets word 1 to 1, so the two helpers never make equal
// assumptions.
AssumptionUsage unresolved(uint32_t tag) {
  Assumption a{Digest{{tag, 0, 0, 0, 0, 0, 0, 0}}, Digest{{0, tag, 0, 0, 0, 0, 0, 0}}};
  return AssumptionUsage{a, AssumptionReceipt{a}};
}

// The fake inner receipt claims a.claim, which is enough for the claim to drop this assumption.
AssumptionUsage proven(uint32_t tag) {
  Assumption a{Digest{{tag, 1, 0, 0, 0, 0, 0, 0}}, Digest::zero()};
  InnerReceipt<Unknown> inner;
  inner.kind = FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(a.claim)};
  return AssumptionUsage{a, AssumptionReceipt{inner}};
}

TEST(SessionClaim, HaltedWithJournalKeepsTheUnresolvedAssumptionsInOrder) {
  Session s = session_with(ExitCode::halted(0), std::vector<uint8_t>{1, 2, 3});
  s.assumptions.push_back(unresolved(5));
  s.assumptions.push_back(proven(6));
  // Proven 6 is dropped, and the three unresolved entries keep their order, including the
  // duplicate.
  s.assumptions.push_back(unresolved(5));  // equal entries both stay
  s.assumptions.push_back(unresolved(7));
  auto claim = compute_session_claim(s);
  ASSERT_TRUE(claim.ok()) << claim.error().to_string();

  EXPECT_EQ(*claim->pre.value_if(), s.pre_state);
  EXPECT_EQ(*claim->post.value_if(), s.post_state);
  EXPECT_EQ(claim->exit_code, ExitCode::halted(0));
  ASSERT_TRUE(claim->input.is_pruned());
  EXPECT_EQ(*claim->input.pruned_if(), s.input_digest);
  const Output& out = **claim->output.value_if();
  EXPECT_EQ(*out.journal.value_if(), (std::vector<uint8_t>{1, 2, 3}));
  const auto& entries = out.assumptions.value_if()->entries;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(*entries[0].value_if(), unresolved(5).assumption);
  EXPECT_EQ(*entries[1].value_if(), unresolved(5).assumption);
  EXPECT_EQ(*entries[2].value_if(), unresolved(7).assumption);
}

TEST(SessionClaim, OutputByExitCodeAndJournal) {
  // Halted without a journal: absent output, whatever the assumptions.
  Session no_journal = session_with(ExitCode::halted(0), std::nullopt);
  no_journal.assumptions.push_back(unresolved(1));
  auto a = compute_session_claim(no_journal);
  ASSERT_TRUE(a.ok());
  // An absent output digests to zero.
  EXPECT_EQ(a->output, absent_output());
  EXPECT_EQ(digest_of(a->output), Digest::zero());

  // An empty journal is still a journal, with an empty assumption list that digests to zero.
  auto b = compute_session_claim(session_with(ExitCode::paused(3), std::vector<uint8_t>{}));
  ASSERT_TRUE(b.ok());
  const Output& out = **b->output.value_if();
  EXPECT_TRUE(out.journal.value_if()->empty());
  EXPECT_EQ(digest_of(out.assumptions), Digest::zero());
  EXPECT_EQ(b->exit_code, ExitCode::paused(3));
}

TEST(SessionClaim, SplitAndLimitSessionsMayCarryNothing) {
  Session split = session_with(ExitCode::system_split(), std::vector<uint8_t>{1});
  // This session breaks both rules, and the journal check comes first.
  split.assumptions.push_back(unresolved(1));  // the journal is reported first
  auto a = compute_session_claim(split);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().to_string(), "Session with exit code SystemSplit has a journal");

  Session limit = session_with(ExitCode::session_limit(), std::nullopt);
  limit.assumptions.push_back(unresolved(1));
  auto b = compute_session_claim(limit);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().to_string(), "Session with exit code SessionLimit has encoded assumptions");

  // A session-limit run with neither a journal nor assumptions is accepted, with an absent output.
  auto c = compute_session_claim(session_with(ExitCode::session_limit(), std::nullopt));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->output, absent_output());
}

// The Keccak root assumption (its claim under the built-in Keccak control root) leaves the
// list, every copy of it; the same claim under another root stays.
TEST(SessionClaim, KeccakRootAssumptionLeavesTheList) {
  Session s = session_with(ExitCode::halted(0), std::vector<uint8_t>{1});
  const ProveKeccakRequest request{Digest::zero(), 17, Digest::zero(), {KeccakState{}}};
  s.pending_keccak_requests.push_back(request);
  const Assumption root{keccak_claim_digest(request), *kBuiltinKeccakControlRoot};
  const Assumption other_root{root.claim, Digest{{1, 0, 0, 0, 0, 0, 0, 0}}};
  // The root claim is pushed twice and other_root once. Both copies of root leave the list, and
  // only other_root is left.
  for (const Assumption& a : {root, other_root, root}) s.assumptions.push_back(AssumptionUsage{a, AssumptionReceipt{a}});
  auto claim = compute_session_claim(s);
  ASSERT_TRUE(claim.ok()) << claim.error().to_string();
  const auto& entries = (*claim->output.value_if())->assumptions.value_if()->entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(*entries[0].value_if(), other_root);

  // Without a journal the requests are not looked at.
  s.journal.reset();
  // The journal is reset, so there is no output and the pending requests are never checked.
  EXPECT_TRUE(compute_session_claim(s).ok());
}

TEST(KeccakClaimDigest, OneAllZeroState) {
  const ProveKeccakRequest request{Digest::zero(), 17, Digest::zero(), {KeccakState{}}};
  // A fixed expected digest, so any change in how a request is hashed shows up here.
  EXPECT_EQ(keccak_claim_digest(request), (Digest{{0x5b25e5e3, 0xa1913a79, 0x886e1707, 0x927bfc9f, 0x36cb724a,
                                                    0xb6a1d1aa, 0x07f2b1d9, 0x7f78ac90}}));
}

// Items are texts; a merge writes "(into+other)" so the tree's shape shows.
auto text_merge = [](std::string& into, const std::string& other) -> Status {
  into = "(" + into + "+" + other + ")";
  return {};
};
using TextMmr = MerkleMountainAccumulator<std::string, decltype(text_merge)>;

// The peak count is the number of set bits in the leaf count: 3 gives 2 peaks and 4 gives 1. Equal
// peaks merge with the newer one first. The root then folds the peaks with the older, larger one
// first, as in "((l1+l0)+l2)".
TEST(MerkleMountainAccumulator, PeaksAndRootFollowTheInsertionCount) {
  const struct {
    int leaves;
    size_t peaks;
    std::string root;
  } cases[] = {
      {1, 1, "l0"},
      {2, 1, "(l1+l0)"},
      {3, 2, "((l1+l0)+l2)"},
      {4, 1, "((l3+l2)+(l1+l0))"},
      {5, 2, "(((l3+l2)+(l1+l0))+l4)"},
  };
  for (const auto& c : cases) {
    TextMmr mmr(text_merge);
    for (int i = 0; i < c.leaves; ++i) ASSERT_TRUE(mmr.insert("l" + std::to_string(i)).ok());
    EXPECT_EQ(mmr.peak_count(), c.peaks) << c.leaves;
    // root consumes the accumulator, hence the move.
    auto root = std::move(mmr).root();
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(*root, c.root) << c.leaves;
  }
  TextMmr empty(text_merge);
  auto root = std::move(empty).root();
  ASSERT_FALSE(root.ok());
  // An accumulator with no leaves has no root and reports an error.
  EXPECT_EQ(root.error().to_string(), "no elements for host mmr");
}

}  // namespace
}  // namespace ornix
