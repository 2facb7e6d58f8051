/*
 * Keeps the tracker's four counters. Each method locks the one mutex for a single read or update,
 * so counts made from any thread balance.
 */
#include "zkp/hal/memory_tracker.h"

namespace ornix {

MemoryTracker& MemoryTracker::global() {
  // Never destroyed: buffers may still be released during process exit.
  static MemoryTracker* tracker = new MemoryTracker;
  return *tracker;
}

void MemoryTracker::add(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  total_ += bytes;
  // Only add raises the peak, and sub never lowers it: add 16, sub 16, add 8 leaves a total of 8
  // and a peak of 16.
  if (total_ > peak_) peak_ = total_;
}

void MemoryTracker::sub(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  total_ -= bytes;
}

int64_t MemoryTracker::total() const {
  std::lock_guard<std::mutex> lock(mu_);
  return total_;
}

int64_t MemoryTracker::peak() const {
  std::lock_guard<std::mutex> lock(mu_);
  return peak_;
}

void MemoryTracker::add_cached(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  cached_ += bytes;
}

void MemoryTracker::sub_cached(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  cached_ -= bytes;
}

int64_t MemoryTracker::cached() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cached_;
}

void MemoryTracker::add_mapped(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  mapped_ += bytes;
}

int64_t MemoryTracker::mapped() const {
  std::lock_guard<std::mutex> lock(mu_);
  return mapped_;
}

void MemoryTracker::reset_peak() {
  std::lock_guard<std::mutex> lock(mu_);
  // This can lower the peak: a peak of 64 with 16 bytes live becomes 16, and it rises again only
  // through add.
  peak_ = total_;
}

}  // namespace ornix
