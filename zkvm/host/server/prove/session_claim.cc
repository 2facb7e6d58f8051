/*
 * Builds the claim that a whole run proves, taking the pre and post states, the exit code, the
 * input digest and, when there is a journal, the journal bytes with the assumptions still
 * unresolved. Each Keccak request is turned into a claim digest by raw SHA-256 compressions over
 * every input state and its permutation. Those digests, each under the built-in Keccak control
 * root, are folded with union_assumption in a mountain range into one root assumption, which the
 * claim's assumption list then leaves out.
 */
#include "zkvm/host/server/prove/session_claim.h"

#include <cstring>
#include <string>
#include <vector>

#include "zkp/core/hash/keccak.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"

namespace ornix {

namespace {

// Lays each of the 25 lanes out low byte first in the first 200 bytes and zeroes the other 56, so
// one state fills four 64-byte SHA-256 blocks.
void state_block(const KeccakState& state, uint8_t block[256]) {
  std::memset(block, 0, 256);
  for (size_t i = 0; i < 25; ++i)
    for (size_t j = 0; j < 8; ++j) block[8 * i + j] = static_cast<uint8_t>(state[i] >> (8 * j));
}

// The Keccak root assumption of the run's requests, or nothing without requests.
Result<std::optional<Assumption>> keccak_root_assumption(const std::vector<ProveKeccakRequest>& requests) {
  // No requests means no root assumption, so compute_session_claim keeps every unresolved
  // assumption.
  if (requests.empty()) return std::optional<Assumption>();
  if (!kBuiltinKeccakControlRoot)
    return Error("the built-in Keccak control root is not defined in this build");
  // Each union replaces the left operand, and a failing union stops the insertion and is returned.
  auto merge = [](Assumption& into, const Assumption& other) -> Status {
    ORNIX_ASSIGN_OR_RETURN(into, union_assumption(into, other));
    return {};
  };
  MerkleMountainAccumulator<Assumption, decltype(merge)> mmr(merge);
  // Every request gets the same control root; for example, three requests leave a height-1 peak of
  // the first two and a height-0 peak of the third, and the root is the union of those two peaks.
  for (const auto& request : requests)
    ORNIX_TRY(mmr.insert(Assumption{keccak_claim_digest(request), *kBuiltinKeccakControlRoot}));
  ORNIX_ASSIGN_OR_RETURN(Assumption root, std::move(mmr).root());
  return std::optional<Assumption>(root);
}

}  // namespace

Digest keccak_claim_digest(const ProveKeccakRequest& request) {
  Sha256State chain = kSha256Init;
  uint8_t blocks[512];
  // Each input adds eight compressions, four for the state and four for its permutation, so an
  // empty input list yields the initial value's words.
  for (const KeccakState& input : request.inputs) {
    // The permutation runs on a copy so that the unpermuted input can still fill the first half of
    // the blocks.
    KeccakLanes permuted = input;
    keccak_f1600(permuted);
    state_block(input, blocks);
    state_block(permuted, blocks + 256);
    for (size_t off = 0; off < sizeof blocks; off += 64) sha256_compress(chain, blocks + off);
  }
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = chain[i];
  return d;
}

Result<ReceiptClaim> compute_session_claim(const Session& session) {
  MaybePruned<std::optional<Output>> output = absent_output();
  const ExitCode& exit = session.exit_code;
  // These exit codes must carry neither a journal nor assumptions, and their output stays absent.
  if (exit.kind == ExitCode::Kind::SystemSplit || exit.kind == ExitCode::Kind::SessionLimit) {
    if (session.journal) return Error("Session with exit code " + exit.debug_string() + " has a journal");
    if (!session.assumptions.empty())
      return Error("Session with exit code " + exit.debug_string() + " has encoded assumptions");
  } else if (session.journal) {
    auto keccak_root = keccak_root_assumption(session.pending_keccak_requests);
    if (!keccak_root)
      return std::move(keccak_root.error())
          .with_context("failed to compute keccak root assumption")
          .with_context("failed to compute unresolved_assumptions");
    Assumptions unresolved;
    for (const auto& usage : session.assumptions) {
      const Assumption* a = std::get_if<Assumption>(&usage.receipt.entry);
      if (a == nullptr) continue;  // proven assumptions are not part of the claim
      // An assumption equal to the Keccak root in both claim digest and control root is dropped,
      // since the session prover answers it with the root receipt.
      if (*keccak_root && **keccak_root == *a) continue;
      unresolved.entries.push_back(MaybePruned<Assumption>::from_value(*a));
    }
    output = present_output(Output{MaybePruned<std::vector<uint8_t>>::from_value(session.journal->bytes),
                                   MaybePruned<Assumptions>::from_value(std::move(unresolved))});
  }
  // Pre and post states are kept whole, while the input is pruned to the session's input digest.
  return ReceiptClaim{MaybePruned<SystemState>::from_value(session.pre_state),
                      MaybePruned<SystemState>::from_value(session.post_state), exit,
                      MaybePruned<std::optional<ClaimInput>>::from_digest(session.input_digest), std::move(output)};
}

}  // namespace ornix
