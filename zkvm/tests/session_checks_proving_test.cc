// Session proving's checks after the segment proofs, on runs whose session no longer agrees
// with its segments: the run's output against the last segment's, the composite parameters of
// the context, and the session's claim against the composite receipt's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "common/fatal.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_errors.h"
#include "zkvm/host/server/prove/composite_parameters.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/tests/local_prove_fixture.h"

namespace ornix {
namespace {

using testing::pattern_bytes;

// The built-in guest over 3 bytes at po2 14: two segments and a journal.
Session two_segment_run() {
  Result<Session> s = testing::run_guest(pattern_bytes(3), 14);
  if (!s.ok()) fatal(s.error().to_string());
  if (s->segments.size() != 2 || !s->journal) fatal("the run is not two segments with a journal");
  return std::move(*s);
}

template <typename T>
std::string error_text(const Result<T>& r) {
  return r.ok() ? "no error" : r.error().to_string();
}

// The error of proving the run once `change` has been made to its session.
std::string proving_error(void (*change)(Session&)) {
  Session s = two_segment_run();
  change(s);
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  return error_text(LocalProverBackend(ProverOpts::default_opts()).prove_session(ctx, s));
}

void flip_journal(Session& s) { s.journal->bytes[0] ^= 1; }
void flip_input_digest(Session& s) { s.input_digest.words[0] ^= 1; }

TEST(SessionChecks, SessionThatDisagreesWithItsSegmentsIsRefused) {
  unsetenv("ORNIX_DEV_MODE");
  Session run = two_segment_run();
  // What the composite receipt claims: the session's own claim, as the self-check holds.
  const Digest composite = digest_of(compute_session_claim(run).value());
  const Digest journal = sha256_hash_bytes(run.journal->bytes);
  flip_journal(run);
  const Digest flipped_journal = sha256_hash_bytes(run.journal->bytes);
  flip_journal(run);
  flip_input_digest(run);
  const Digest flipped_session = digest_of(compute_session_claim(run).value());

  // A context without segment parameters is refused by the segment proofs before the
  // composite parameters are formed, so that refusal is reached through them alone.
  VerifierContext bare = VerifierContext::default_context();
  bare.segment_verifier_parameters.reset();

  struct Case {
    const char* name;
    std::function<std::string()> error;
    std::string expected;
  };
  const Case cases[] = {
      {"journal", [] { return proving_error(flip_journal); },
       "failed to merge output into final segment claim: " + MergeInequalityError{journal, flipped_journal}.message()},
      {"parameters", [&] { return error_text(composite_parameters_digest(bare)); },
       "composite receipt verifier parameters missing from context"},
      {"input digest", [] { return proving_error(flip_input_digest); },
       "session claim: " + flipped_session.to_hex() + " != composite claim: " + composite.to_hex()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error(), c.expected);
  }
}

}  // namespace
}  // namespace ornix
