// What the client-server tests share: the built-in guest's environment, a scoped environment
// variable and the check that no server child is left behind.
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {

// The host's environment of the built-in guest for these input bytes.
inline ExecutorEnv guest_env(const std::vector<uint8_t>& input) {
  ExecutorEnvBuilder b;
  EXPECT_TRUE(b.write(input).ok());
  EXPECT_TRUE(b.write(sha256_hash_bytes(input).bytes()).ok());
  return std::move(*b.build());
}

// True once this process has no child left (running or unreaped), within a few seconds.
inline bool no_children_left() {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(-1, &status, WNOHANG);
    if (r < 0 && errno == ECHILD) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  const char* name_;
};

}  // namespace ornix
