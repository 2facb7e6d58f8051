/*
 * Merges two forms of one claim, where each part may be pruned to its digest, into a form at least
 * as complete as either. merge_parts settles the pruned cases by comparing digests and hands two
 * values to a per-type rule. The rules for Assumptions, Output and ReceiptClaim call merge again
 * on their parts, so a failure names the innermost differing pair. The first digest of every
 * MergeInequalityError comes from the left side.
 */
#include "zkvm/claim/claim_merge.h"

#include "zkvm/claim/claim_digest.h"

namespace ornix {
namespace {

// The general rule; `merge_values` merges two values of T.
template <typename T, typename F>
MergeResult<T> merge_parts(const MaybePruned<T>& left, const MaybePruned<T>& right, F merge_values) {
  const Digest* a = left.pruned_if();
  const Digest* b = right.pruned_if();
  if (a && b) {
    // When both digests are equal, the left form is returned, which is then the same as the right.
    if (*a == *b) return left;
    return MergeInequalityError{*a, *b};
  }
  // When the left side is pruned, the right value is hashed and kept if it matches, so the result
  // gains the value. A mismatch reports the stored digest first.
  if (a) {
    Digest d = digest_of(*right.value_if());
    if (d == *a) return right;
    return MergeInequalityError{*a, d};
  }
  if (b) {
    Digest d = digest_of(*left.value_if());
    if (d == *b) return left;
    return MergeInequalityError{d, *b};
  }
  // When neither side is pruned, the type's own rule decides.
  return merge_values(*left.value_if(), *right.value_if());
}

// Values that merge only when equal, failing with the two value digests.
template <typename T>
MergeResult<T> merge_equal(const T& u, const T& v) {
  // For plain values, equality is the only way to merge. The error carries the digests of both
  // values, so it reads like the pruned cases.
  if (u == v) return MaybePruned<T>::from_value(u);
  return MergeInequalityError{digest_of(u), digest_of(v)};
}

}  // namespace

MergeResult<SystemState> merge(const MaybePruned<SystemState>& left, const MaybePruned<SystemState>& right) {
  return merge_parts(left, right, merge_equal<SystemState>);
}

MergeResult<std::vector<uint8_t>> merge(const MaybePruned<std::vector<uint8_t>>& left,
                                        const MaybePruned<std::vector<uint8_t>>& right) {
  return merge_parts(left, right, merge_equal<std::vector<uint8_t>>);
}

MergeResult<Assumption> merge(const MaybePruned<Assumption>& left, const MaybePruned<Assumption>& right) {
  return merge_parts(left, right, merge_equal<Assumption>);
}

MergeResult<Assumptions> merge(const MaybePruned<Assumptions>& left, const MaybePruned<Assumptions>& right) {
  return merge_parts(left, right, [](const Assumptions& u, const Assumptions& v) -> MergeResult<Assumptions> {
    // Lists of different lengths fail with the digests of the whole lists rather than of any
    // entry.
    if (u.entries.size() != v.entries.size()) return MergeInequalityError{digest_of(u), digest_of(v)};
    Assumptions out;
    out.entries.reserve(u.entries.size());
    for (size_t i = 0; i < u.entries.size(); ++i) {
      auto entry = merge(u.entries[i], v.entries[i]);
      // Stops at the first entry that fails and returns that entry's pair.
      if (!entry) return std::move(entry).error();
      out.entries.push_back(std::move(entry).value());
    }
    return MaybePruned<Assumptions>::from_value(std::move(out));
  });
}

MergeResult<std::optional<Output>> merge(const MaybePruned<std::optional<Output>>& left,
                                         const MaybePruned<std::optional<Output>>& right) {
  using Part = MaybePruned<std::optional<Output>>;
  return merge_parts(left, right, [](const std::optional<Output>& u, const std::optional<Output>& v) -> MergeResult<std::optional<Output>> {
    if (!u && !v) return Part::from_value(std::nullopt);
    // When only one side is absent, the error pairs the zero digest of the absent side with the
    // other side's output digest.
    if (!u || !v) return MergeInequalityError{digest_of(u), digest_of(v)};
    // The journal is merged before the assumptions, so a journal mismatch is reported even when
    // the assumptions also differ.
    auto journal = merge(u->journal, v->journal);
    if (!journal) return std::move(journal).error();
    auto assumptions = merge(u->assumptions, v->assumptions);
    if (!assumptions) return std::move(assumptions).error();
    return Part::from_value(Output{std::move(journal).value(), std::move(assumptions).value()});
  });
}

MergeResult<std::optional<ClaimInput>> merge(const MaybePruned<std::optional<ClaimInput>>& left,
                                             const MaybePruned<std::optional<ClaimInput>>& right) {
  // ClaimInput has no values, so two value forms are both absent.
  return merge_parts(left, right, [](const std::optional<ClaimInput>&, const std::optional<ClaimInput>&) {
    // Both value forms are absent, so the absent input is returned without any comparison.
    return MergeResult<std::optional<ClaimInput>>(absent_input());
  });
}

Expected<ReceiptClaim, MergeInequalityError> merge_claims(const ReceiptClaim& left, const ReceiptClaim& right) {
  // Exit codes are compared directly because they are not pruned parts. A mismatch reports the
  // digests of the two whole claims.
  if (!(left.exit_code == right.exit_code)) return MergeInequalityError{digest_of(left), digest_of(right)};
  auto pre = merge(left.pre, right.pre);
  if (!pre) return std::move(pre).error();
  auto post = merge(left.post, right.post);
  if (!post) return std::move(post).error();
  auto input = merge(left.input, right.input);
  if (!input) return std::move(input).error();
  auto output = merge(left.output, right.output);
  if (!output) return std::move(output).error();
  // The constructor order is pre, post, exit code, input, output. The merge order above, pre,
  // post, input, output, decides which failure is reported first.
  return ReceiptClaim{std::move(pre).value(), std::move(post).value(), left.exit_code,
                      std::move(input).value(), std::move(output).value()};
}

MergeResult<ReceiptClaim> merge(const MaybePruned<ReceiptClaim>& left, const MaybePruned<ReceiptClaim>& right) {
  return merge_parts(left, right, [](const ReceiptClaim& u, const ReceiptClaim& v) -> MergeResult<ReceiptClaim> {
    auto merged = merge_claims(u, v);
    if (!merged) return std::move(merged).error();
    return MaybePruned<ReceiptClaim>::from_value(std::move(merged).value());
  });
}

Expected<ReceiptClaim, PrunedValueError> join_claims(const MaybePruned<ReceiptClaim>& first,
                                                     const MaybePruned<ReceiptClaim>& second) {
  // The first claim is checked first, so when both are pruned the error names the first claim's
  // digest.
  if (const Digest* d = first.pruned_if()) return PrunedValueError{*d};
  if (const Digest* d = second.pruned_if()) return PrunedValueError{*d};
  const ReceiptClaim& a = *first.value_if();
  const ReceiptClaim& b = *second.value_if();
  // The joined claim starts where the first starts and ends where the second ends, taking the
  // second claim's exit code and output.
  return ReceiptClaim{a.pre, b.post, b.exit_code, a.input, b.output};
}

}  // namespace ornix
