// A process for the leftovers tests: runs the built-in guest over `bytes` pattern bytes at
// segment po2 `po2` with its segments stored under $TMPDIR, then proves the session and
// writes "proving <index>" on standard output before each segment's proof. With "--leak" it
// keeps the session and leaves through exit() right after the run instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zkvm/tests/local_prove_fixture.h"

namespace ornix {
namespace {

class AnnounceProofs final : public SegmentHook {
 public:
  void before_segment(const Segment& segment) override {
    std::printf("proving %llu\n", static_cast<unsigned long long>(segment.index));
    std::fflush(stdout);
  }
  void after_segment(const Segment&) override {}
};

int run(size_t bytes, uint32_t po2, bool leak) {
  Result<Session> session = testing::run_guest(testing::pattern_bytes(bytes), po2);
  if (!session.ok()) {
    std::fprintf(stderr, "run failed: %s\n", session.error().to_string().c_str());
    return 1;
  }
  std::printf("segments %zu\n", session->segments.size());
  std::fflush(stdout);
  if (leak) {
    new Session(std::move(*session));
    std::exit(0);
  }
  session->segment_hooks.push_back(std::make_unique<AnnounceProofs>());
  VerifierContext ctx = VerifierContext::default_context();
  Result<ProveInfo> proved = LocalProverBackend(ProverOpts::default_opts()).prove_session(ctx, *session);
  if (!proved.ok()) {
    std::fprintf(stderr, "prove failed: %s\n", proved.error().to_string().c_str());
    return 1;
  }
  std::printf("proved %llu\n", static_cast<unsigned long long>(proved->stats.segments));
  return 0;
}

}  // namespace
}  // namespace ornix

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <bytes> <po2> [--leak]\n", argv[0]);
    return 101;
  }
  const bool leak = argc > 3 && std::strcmp(argv[3], "--leak") == 0;
  return ornix::run(std::strtoull(argv[1], nullptr, 10), static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)), leak);
}
