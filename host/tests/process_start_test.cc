#include "host/process_start.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

namespace ornix {
namespace {

// Deep enough to overflow any stack; the volatile buffer keeps every frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

volatile uintptr_t g_unmapped = 16;

TEST(StackOverflowGuard, OverflowEndsWithStatus101AndMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_stack_overflow_guard();
        recurse(0);
      },
      testing::ExitedWithCode(101), "thread 'main' has overflowed its stack");
}

TEST(StackOverflowGuard, OtherFaultsKeepTheirSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_stack_overflow_guard();
        volatile int* bad = reinterpret_cast<int*>(g_unmapped);
        *bad = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace ornix
