/*
 * Checks how MaybePruned values, assumption lists, outputs and whole receipt claims are merged,
 * joined and read. A pruned side merges with a value whose digest equals its stored digest, and
 * the result keeps the value. A mismatch fails with a MergeInequalityError carrying the left
 * digest, then the right. Value-level rules report the innermost pair that differs, except where
 * lengths or an exit code differ. join_claims and value_of refuse pruned claims with a
 * PrunedValueError naming the stored digest.
 */
#include "zkvm/claim/claim_merge.h"

#include <gtest/gtest.h>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;
using State = MaybePruned<SystemState>;

// s and t differ only in their first argument, which gives two distinct digests for the cases
// below.
TEST(ClaimMerge, GeneralRule) {
  const SystemState s = testing::state(4, 1);
  const SystemState t = testing::state(5, 1);
  const Digest ds = digest_of(s);
  const Digest dt = digest_of(t);
  struct Case {
    const char* name;
    State left, right;
    std::optional<State> result;
    MergeInequalityError error;
  };
  // A case with a result must merge to it. A case without one must fail with the listed pair,
  // always in left-then-right order.
  const std::vector<Case> cases = {
      {"pruned equal", State::from_digest(ds), State::from_digest(ds), State::from_digest(ds), {}},
      {"pruned differ", State::from_digest(ds), State::from_digest(dt), std::nullopt, {ds, dt}},
      {"pruned then matching value", State::from_digest(ds), State::from_value(s), State::from_value(s), {}},
      {"pruned then other value", State::from_digest(ds), State::from_value(t), std::nullopt, {ds, dt}},
      {"value then matching pruned", State::from_value(s), State::from_digest(ds), State::from_value(s), {}},
      {"value then other pruned", State::from_value(t), State::from_digest(ds), std::nullopt, {dt, ds}},
      {"equal values", State::from_value(s), State::from_value(s), State::from_value(s), {}},
      {"different values", State::from_value(s), State::from_value(t), std::nullopt, {ds, dt}},
  };
  // The name is streamed into every assertion so that a failing row can be identified.
  for (const Case& c : cases) {
    auto r = merge(c.left, c.right);
    if (c.result) {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(*r, *c.result) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
}

TEST(ClaimMerge, ValueRulesReportTheInnermostDifference) {
  const Assumption a{digest_of_byte(1), digest_of_byte(2)};
  const Assumption b{digest_of_byte(3), digest_of_byte(4)};
  using Entry = MaybePruned<Assumption>;
  using List = MaybePruned<Assumptions>;
  const Assumptions one{{Entry::from_value(a)}};
  const Assumptions two{{Entry::from_value(a), Entry::from_value(b)}};
  // Lists of different lengths fail with the list digests, even when the first entries agree.
  auto lengths = merge(List::from_value(one), List::from_value(two));
  ASSERT_FALSE(lengths.ok());
  EXPECT_EQ(lengths.error(), (MergeInequalityError{digest_of(one), digest_of(two)}));
  // Equal lengths merge entry by entry; a pruned entry takes the other side's value.
  const Assumptions mixed{{Entry::from_digest(digest_of(a)), Entry::from_value(b)}};
  // The head pruned to digest_of(a) accepts a's value from the right side. The result is the fully
  // valued list two.
  auto merged = merge(List::from_value(mixed), List::from_value(two));
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(*merged, List::from_value(two));
  const Assumptions other{{Entry::from_value(a), Entry::from_value(a)}};
  auto entry = merge(List::from_value(two), List::from_value(other));
  ASSERT_FALSE(entry.ok());
  // Both lists have two entries, so the entries are compared. The first entries agree and the
  // second entries differ, so the error carries b's and a's digests, not the list digests.
  EXPECT_EQ(entry.error(), (MergeInequalityError{digest_of(b), digest_of(a)}));

  // Output: one side absent fails with the zero digest on that side; journals compare by SHA-256.
  const Output out = testing::output_with({1, 2});
  auto half = merge(absent_output(), present_output(out));
  ASSERT_FALSE(half.ok());
  EXPECT_EQ(half.error(), (MergeInequalityError{Digest::zero(), digest_of(out)}));
  // The journals {1,2} and {1,3} differ, and the error holds the journal digests, not the output
  // digests.
  auto journals = merge(present_output(out), present_output(testing::output_with({1, 3})));
  ASSERT_FALSE(journals.ok());
  EXPECT_EQ(journals.error(), (MergeInequalityError{digest_of(std::vector<uint8_t>{1, 2}),
                                                    digest_of(std::vector<uint8_t>{1, 3})}));
  // Two absent outputs are equal and merge without error.
  EXPECT_TRUE(merge(absent_output(), absent_output()).ok());
}

TEST(ClaimMerge, ReceiptClaims) {
  ReceiptClaim full{testing::state_value(1, 1), testing::state_value(2, 2), ExitCode::halted(0), absent_input(),
                    present_output(testing::output_with({9}))};
  // The claim as recursion programs emit it: input and output pruned.
  ReceiptClaim decoded = full;
  // The absent input digests to zero, so an input pruned to zero matches it.
  decoded.input = MaybePruned<std::optional<ClaimInput>>::from_digest(Digest::zero());
  decoded.output = MaybePruned<std::optional<Output>>::from_digest(digest_of(full.output));
  // Every pruned part of decoded is filled from the matching value in full, so the merge gives
  // back full exactly.
  auto merged = merge_claims(decoded, full);
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(*merged, full);

  ReceiptClaim other_code = full;
  other_code.exit_code = ExitCode::halted(1);
  // A differing exit code is reported with the digests of the two whole claims.
  auto codes = merge_claims(full, other_code);
  ASSERT_FALSE(codes.ok());
  EXPECT_EQ(codes.error(), (MergeInequalityError{digest_of(full), digest_of(other_code)}));

  ReceiptClaim nonzero_input = decoded;
  nonzero_input.input = MaybePruned<std::optional<ClaimInput>>::from_digest(digest_of_byte(5));
  // An input pruned to a nonzero digest cannot match the absent input, whose digest is zero. The
  // error names those two input digests.
  auto input = merge_claims(nonzero_input, full);
  ASSERT_FALSE(input.ok());
  EXPECT_EQ(input.error(), (MergeInequalityError{digest_of_byte(5), Digest::zero()}));
}

TEST(ClaimJoin, TakesStartFromTheFirstAndEndFromTheSecond) {
  const ReceiptClaim first = testing::split_claim(testing::state_value(1, 1), 2);
  const ReceiptClaim second = testing::rich_claim();
  // The pre state and input come from the first claim. The post state, exit code and output come
  // from the second.
  auto joined = join_claims(MaybePruned<ReceiptClaim>::from_value(first), MaybePruned<ReceiptClaim>::from_value(second));
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(*joined, (ReceiptClaim{first.pre, second.post, second.exit_code, first.input, second.output}));

  // When both claims are pruned, the error names the first claim's digest.
  auto both_pruned = join_claims(MaybePruned<ReceiptClaim>::from_digest(digest_of_byte(1)),
                                 MaybePruned<ReceiptClaim>::from_digest(digest_of_byte(2)));
  ASSERT_FALSE(both_pruned.ok());
  EXPECT_EQ(both_pruned.error(), PrunedValueError{digest_of_byte(1)});
  // A value first claim is not enough, because the second claim must also be readable.
  auto second_pruned = join_claims(MaybePruned<ReceiptClaim>::from_value(first),
                                   MaybePruned<ReceiptClaim>::from_digest(digest_of_byte(2)));
  ASSERT_FALSE(second_pruned.ok());
  EXPECT_EQ(second_pruned.error(), PrunedValueError{digest_of_byte(2)});
}

TEST(MaybePrunedValue, PrunedPartsHaveNoValue) {
  // value_of succeeds only for a value. A pruned state yields a PrunedValueError whose message
  // embeds the hex digest.
  auto v = value_of(MaybePruned<SystemState>::from_digest(digest_of_byte(3)));
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().message(), "value is pruned: " + digest_of_byte(3).to_hex());
  EXPECT_EQ(*value_of(testing::state_value(1, 1)), testing::state(1, 1));
}

}  // namespace
}  // namespace ornix
