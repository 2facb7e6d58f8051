// Opening a conditional claim for resolution and the claim a resolution leaves: every refusal
// of both, on the same crafted claims, and the removal of a list's head.
#include "zkvm/claim/conditional_claim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;
using testing::output_with;
using testing::state_value;

// The digest of the assumption receipt's claim, which the head of the list names.
const Digest kGiven = digest_of_byte(0x11);
const Assumption kHead{kGiven, digest_of_byte(0x12)};
const Assumption kSecond{digest_of_byte(0x13), Digest::zero()};

// A halted run with a journal that assumes kHead, then kSecond.
ReceiptClaim conditional() {
  return ReceiptClaim{state_value(0x1000, 1), state_value(0, 2), ExitCode::halted(0), absent_input(),
                      present_output(output_with({7, 8, 9}, {MaybePruned<Assumption>::from_value(kHead),
                                                              MaybePruned<Assumption>::from_value(kSecond)}))};
}

Output& output_of(ReceiptClaim& c) { return **c.output.value_if(); }
Assumptions& list_of(ReceiptClaim& c) { return *output_of(c).assumptions.value_if(); }

std::string pruned_text(const Digest& d) { return "value is pruned: " + d.to_hex(); }

TEST(ConditionalClaim, OpeningAndResolvingRefuseTheSameCraftedClaims) {
  const ReceiptClaim base = conditional();
  // The base claim opens and resolves, so each case below fails for its own change.
  {
    auto opened = resolve_conditional_claim(MaybePruned<ReceiptClaim>::from_value(base), kGiven);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    EXPECT_EQ(opened->head, kHead);
    EXPECT_EQ(opened->remaining, (Assumptions{{MaybePruned<Assumption>::from_value(kSecond)}}));
    auto checked = check_conditional_claim(base, kGiven);
    ASSERT_TRUE(checked.ok()) << checked.error().to_string();
    EXPECT_EQ(list_of(*checked), opened->remaining);
  }

  const Digest output_digest = digest_of(base.output);
  const Digest assumptions_digest = digest_of((*base.output.value_if())->assumptions);
  const Digest head_digest = digest_of(kHead);
  const Assumption other_head{digest_of_byte(0x14), kHead.control_root};

  struct Case {
    const char* name;
    std::function<void(ReceiptClaim&)> change;
    std::string opened;   // resolve_conditional_claim
    std::string checked;  // check_conditional_claim
  };
  const Case cases[] = {
      {"pruned output",
       [&](ReceiptClaim& c) { c.output = MaybePruned<std::optional<Output>>::from_digest(output_digest); },
       "cannot resolve conditional receipt with pruned output: " + pruned_text(output_digest),
       "conditional receipt output is pruned: " + pruned_text(output_digest)},
      {"no output", [](ReceiptClaim& c) { c.output = absent_output(); },
       "cannot resolve conditional receipt with no output", "conditional receipt has empty output and no assumptions"},
      {"pruned assumptions",
       [&](ReceiptClaim& c) { output_of(c).assumptions = MaybePruned<Assumptions>::from_digest(assumptions_digest); },
       "cannot resolve conditional receipt with pruned assumptions: " + pruned_text(assumptions_digest),
       "conditional receipt has pruned assumptions: " + pruned_text(assumptions_digest)},
      {"no assumptions", [](ReceiptClaim& c) { list_of(c).entries.clear(); },
       "cannot resolve conditional receipt with no assumptions", "assumptions list is empty"},
      // Pruned to its own digest: still refused, since its claim cannot be read.
      {"pruned head",
       [&](ReceiptClaim& c) { list_of(c).entries[0] = MaybePruned<Assumption>::from_digest(head_digest); },
       "cannot resolve conditional receipt with pruned head assumption: " + pruned_text(head_digest),
       pruned_text(head_digest)},
      {"head of another claim",
       [&](ReceiptClaim& c) { list_of(c).entries[0] = MaybePruned<Assumption>::from_value(other_head); },
       "assumption receipt claim does not match head of assumptions list",
       "resolved assumption is not equal to the head of the list: " + head_digest.to_hex() + " != " +
           digest_of(other_head).to_hex()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ReceiptClaim changed = base;
    k.change(changed);
    auto opened = resolve_conditional_claim(MaybePruned<ReceiptClaim>::from_value(changed), kGiven);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().to_string(), k.opened);
    auto checked = check_conditional_claim(changed, kGiven);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().to_string(), k.checked);
  }

  // Only the opening takes a claim that may be pruned as a whole.
  const Digest claim_digest = digest_of(base);
  auto pruned = resolve_conditional_claim(MaybePruned<ReceiptClaim>::from_digest(claim_digest), kGiven);
  ASSERT_FALSE(pruned.ok());
  EXPECT_EQ(pruned.error().to_string(),
            "cannot resolve conditional receipt with pruned claim: " + pruned_text(claim_digest));

  // The head's removal on its own: an empty list, and a head compared by its stored digest.
  Assumptions empty;
  EXPECT_EQ(resolve_assumption(empty, head_digest).error().to_string(), "cannot resolve assumption from empty list");
  Assumptions list{{MaybePruned<Assumption>::from_digest(head_digest), MaybePruned<Assumption>::from_value(kSecond)}};
  const Digest second_digest = digest_of(kSecond);
  EXPECT_EQ(resolve_assumption(list, second_digest).error().to_string(),
            "resolved assumption is not equal to the head of the list: " + second_digest.to_hex() + " != " +
                head_digest.to_hex());
  ASSERT_EQ(list.entries.size(), 2u);
  ASSERT_TRUE(resolve_assumption(list, head_digest).ok());
  EXPECT_EQ(list, (Assumptions{{MaybePruned<Assumption>::from_value(kSecond)}}));
}

}  // namespace
}  // namespace ornix
