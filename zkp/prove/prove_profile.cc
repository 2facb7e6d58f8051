/*
 * Keeps one process-wide profile behind a mutex. The atomic flag lets enabled() be tested without
 * the lock, while start, stop and add take it.
 */
#include "zkp/prove/prove_profile.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace ornix {
namespace {

struct ProfileState {
  std::mutex mu;
  std::atomic<bool> on{false};
  std::vector<ProfileEntry> entries;
};

ProfileState& state() {
  // Allocated once and never freed, so a range closing during static destruction still finds it.
  static ProfileState* s = new ProfileState();
  return *s;
}

}  // namespace

void ProveProfile::start() {
  ProfileState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.entries.clear();
  s.on.store(true, std::memory_order_relaxed);
}

std::vector<ProfileEntry> ProveProfile::stop() {
  ProfileState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.on.store(false, std::memory_order_relaxed);
  // start clears again anyway, since a moved-from vector is not guaranteed empty.
  return std::move(s.entries);
}

bool ProveProfile::enabled() { return state().on.load(std::memory_order_relaxed); }

void ProveProfile::add(const char* name, double seconds) {
  ProfileState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // Looks names up by content with a linear search, so a name's first use fixes its position.
  for (ProfileEntry& e : s.entries) {
    if (e.name == name) {
      e.seconds += seconds;
      ++e.calls;
      return;
    }
  }
  s.entries.push_back({name, seconds, 1});
}

}  // namespace ornix
