/*
 * Death tests for the process start-up handlers. Each test body runs in a child process, installs
 * one handler and then triggers a fault, and the test checks the child's exit status or signal and
 * its error text. The stack guard must turn an overflow into status 101 with a message naming the
 * main thread, and must leave any other segmentation fault as SIGSEGV. The out-of-memory handler
 * must turn a failed allocation into status 1, on the main thread and on a spawned one.
 */
#include "host/process_start.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <thread>
#include <vector>

namespace ornix {
namespace {

// Deep enough to overflow any stack; the volatile buffer keeps every frame.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  // Adding frame[0] after the call makes the recursion non-tail, so each level keeps its 1024-byte
  // frame alive until the stack runs out.
  return recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

// A low address the test expects to be unmapped, so writing there faults without overflowing the
// stack; volatile keeps the compiler from folding the pointer.
volatile uintptr_t g_unmapped = 16;

TEST(StackOverflowGuard, OverflowEndsWithStatus101AndMessage) {
  // The threadsafe style re-executes the test binary for the child instead of only forking, so the
  // handler installed in the body starts from a fresh process.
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

// AddressSanitizer's allocator ends the process itself when an allocation fails.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocatorReportsItself = true;
#else
constexpr bool kAllocatorReportsItself = false;
#endif

char* volatile g_sink = nullptr;

// An allocation that cannot succeed, on the main thread and on another one.
TEST(OutOfMemoryHandler, FailedAllocationEndsWithStatus1AndMessage) {
  if (kAllocatorReportsItself) GTEST_SKIP() << "the sanitizer's allocator handles failed allocations";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 2^62 bytes is far beyond any real memory, so the allocation fails; volatile keeps the size
  // from being folded at compile time.
  static volatile size_t huge = size_t{1} << 62;
  EXPECT_EXIT(
      {
        install_out_of_memory_handler();
        g_sink = new char[huge];
      },
      testing::ExitedWithCode(1), "out of memory: a memory allocation failed");
  EXPECT_EXIT(
      {
        install_out_of_memory_handler();
        std::thread([] { g_sink = std::vector<char>(huge).data(); }).join();
      },
      testing::ExitedWithCode(1), "out of memory: a memory allocation failed");
}

}  // namespace
}  // namespace ornix
