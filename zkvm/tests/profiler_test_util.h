// Helpers of the profiler tests.
#pragma once

#include <pthread.h>

#include <functional>

#include <gtest/gtest.h>

namespace ornix::profiler {

// Runs `fn` to its end on a thread whose stack is only `stack_bytes` long.
inline void run_on_small_stack(std::function<void()> fn, size_t stack_bytes = 128 * 1024) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_bytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace ornix::profiler
