// The prover runs work on a thread pool, so death tests re-execute the binary instead of
// forking a process that holds pool threads.
#include <gtest/gtest.h>

namespace {
const bool kThreadsafeDeathTests = [] {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return true;
}();
}  // namespace
