// Timings the slow proving tests print beside their results, so that a slow run shows which
// proof took the time.
#pragma once

#include <chrono>
#include <cstdio>

namespace ornix::testing {

inline double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs `prove` and prints how long it took under the name `what`.
template <typename F>
auto timed(const char* what, F prove) {
  const auto t = std::chrono::steady_clock::now();
  auto out = prove();
  std::printf("%s: %.1f s\n", what, seconds_since(t));
  return out;
}

}  // namespace ornix::testing
