// Session proving with the next segment preflighted while the current one is proved: the
// receipts come in segment order with the claims that proving each segment alone gives, the
// hooks are told before and after each proof in turn, and a segment that cannot be read
// stops the run after the proof before it, as one after the other would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/tests/local_prove_fixture.h"

namespace ornix {
namespace {

using testing::pattern_bytes;

// Writes "before <index>" and "after <index>" to a shared log.
class LogHook final : public SegmentHook {
 public:
  explicit LogHook(std::vector<std::string>* log) : log_(log) {}
  void before_segment(const Segment& s) override { log_->push_back("before " + std::to_string(s.index)); }
  void after_segment(const Segment& s) override { log_->push_back("after " + std::to_string(s.index)); }

 private:
  std::vector<std::string>* log_;
};

std::vector<std::string> hooks_around(size_t segments) {
  std::vector<std::string> log;
  for (size_t i = 0; i < segments; ++i) {
    log.push_back("before " + std::to_string(i));
    log.push_back("after " + std::to_string(i));
  }
  return log;
}

// 200 bytes at po2 14: three segments, so one is proved while both a neighbour before and one
// after it are handled.
TEST(SessionPipeline, ReceiptsInSegmentOrderAsProvedOneByOne) {
  unsetenv("ORNIX_DEV_MODE");
  Result<Session> session = testing::run_guest(pattern_bytes(200), 14);
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  ASSERT_EQ(session->segments.size(), 3u);
  std::vector<std::string> log;
  session->segment_hooks.push_back(std::make_unique<LogHook>(&log));
  LocalProverBackend backend(ProverOpts::default_opts());
  const VerifierContext ctx = VerifierContext::default_context();
  Result<ProveInfo> proved = backend.prove_session(ctx, *session);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  EXPECT_EQ(log, hooks_around(3));
  ASSERT_TRUE(verify_receipt(proved->receipt, testing::builtin_guest_image_id()).ok());
  const CompositeReceipt& composite = std::get<CompositeReceipt>(proved->receipt.inner.kind);
  ASSERT_EQ(composite.segments.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Result<SessionSegment> segment = session->segments[i]->load();
    ASSERT_TRUE(segment.ok());
    Result<SegmentReceipt> alone = backend.prove_segment(ctx, *segment);
    ASSERT_TRUE(alone.ok()) << alone.error().to_string();
    EXPECT_EQ(composite.segments[i].index, i);
    EXPECT_EQ(digest_of(composite.segments[i].claim), digest_of(alone->claim));
    EXPECT_EQ(composite.segments[i].claim.pre.value_if()->merkle_root, segment->segment.claim.pre_digest);
  }
}

TEST(SessionPipeline, UnreadableSegmentStopsAfterTheProofBeforeIt) {
  char tmpl[] = "/tmp/ornix-pipeline-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ExecutorEnv env = testing::guest_env(pattern_bytes(200), 14);
  env.segment_path = dir;  // the caller's directory: the files keep their names
  Result<std::unique_ptr<ZkvmExecutor>> executor = ZkvmExecutor::create(std::move(env), builtin_guest_program());
  ASSERT_TRUE(executor.ok());
  Result<Session> session = (*executor)->run();
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  ASSERT_EQ(session->segments.size(), 3u);
  std::filesystem::resize_file(dir + "/1.bytes", 10);
  std::vector<std::string> log;
  session->segment_hooks.push_back(std::make_unique<LogHook>(&log));
  Result<ProveInfo> proved = LocalProverBackend(ProverOpts::default_opts()).prove_session(VerifierContext::default_context(), *session);
  ASSERT_FALSE(proved.ok());
  EXPECT_NE(proved.error().to_string().find("cannot decode segment file " + dir + "/1.bytes"), std::string::npos)
      << proved.error().to_string();
  EXPECT_EQ(log, hooks_around(1));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ornix
