// The claim that a whole run proves, and the Merkle mountain range that folds the run's Keccak
// requests into one assumption.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "common/error.h"
#include "core/digest.h"
#include "zkvm/claim/receipt_claim.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/host/server/exec/session.h"

namespace ornix {

// The control root under which the guest registers its Keccak assumptions: the Merkle group
// root ("poseidon2") of the Keccak lift programs' control ids, which a test recomputes from the
// committed table.
inline constexpr std::optional<Digest> kBuiltinKeccakControlRoot =
    Digest{{0x3eef9db7, 0x31c939a4, 0x33b0224b, 0x0e6480a3, 0x36d1cc36, 0x487bcb84, 0x55ccd150, 0x1e3d51fd}};

// Peaks of equal height merge; the root folds the peaks oldest first. `merge(into, other)`
// replaces `into` by the merge of the two or fails.
template <typename Item, typename Merge>
class MerkleMountainAccumulator {
 public:
  explicit MerkleMountainAccumulator(Merge merge) : merge_(std::move(merge)) {}

  Status insert(Item item) {
    uint32_t height = 0;
    while (!peaks_.empty() && peaks_.back().second == height) {
      std::pair<Item, uint32_t> peak = std::move(peaks_.back());
      peaks_.pop_back();
      ORNIX_TRY(merge_(item, peak.first));
      ++height;
    }
    peaks_.emplace_back(std::move(item), height);
    return {};
  }

  size_t peak_count() const { return peaks_.size(); }

  Result<Item> root() && {
    if (peaks_.empty()) return Error("no elements for host mmr");
    Item acc = std::move(peaks_.front().first);
    for (size_t i = 1; i < peaks_.size(); ++i) ORNIX_TRY(merge_(acc, peaks_[i].first));
    return acc;
  }

 private:
  Merge merge_;
  std::deque<std::pair<Item, uint32_t>> peaks_;  // oldest (highest) at the front
};

// SHA-256 compressions, from the standard initial value and without padding, over two 256-byte
// blocks per state (the state's 200 bytes, then its Keccak-f[1600] permutation, each followed
// by 56 zero bytes); the digest words are the final chaining words.
Digest keccak_claim_digest(const ProveKeccakRequest& request);

// Session::compute_claim: pre and post unpruned, the exit code, the input pruned to the input
// digest, and the output (absent without a journal; else the journal and the unresolved
// assumptions, less the Keccak root assumption).
Result<ReceiptClaim> compute_session_claim(const Session& session);

}  // namespace ornix
