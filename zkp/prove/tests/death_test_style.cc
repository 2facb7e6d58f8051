// The prover runs work on a thread pool, so death tests re-execute the binary instead of
// forking a process that holds pool threads. The style is set when the tests start: before
// then GoogleTest has not read its flags, and a value set earlier is overwritten.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class ThreadsafeDeathTests : public testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

testing::Environment* const kThreadsafeDeathTests = testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

// A re-executed child carries GoogleTest's death-test argument on its command line; a forked
// one has its parent's.
bool is_reexecuted_child() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return cmdline.find("internal_run_death_test") != std::string::npos;
}

TEST(DeathTestStyle, ChildIsAFreshRunOfTheBinary) {
  EXPECT_FALSE(is_reexecuted_child());
  EXPECT_EXIT(_exit(is_reexecuted_child() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
