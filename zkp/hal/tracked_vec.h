// A vector of trivially copyable elements whose allocation is counted by the process-wide
// MemoryTracker: capacity x element size bytes are added on creation and subtracted on
// destruction. The capacity always equals the length. Large vectors live on huge pages, reused
// from the block cache where one of their size was released (zeroed_pages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "common/fatal.h"
#include "zkp/hal/memory_tracker.h"
#include "zkp/hal/zeroed_pages.h"

namespace ornix {

template <typename T>
class TrackedVec {
  static_assert(std::is_trivially_copyable_v<T>, "tracked vectors hold plain words");

 public:
  TrackedVec() = default;

  // n elements whose bytes are all zero (the zero value of every element type used here).
  // Fresh pages come zeroed from the system, so large vectors cost nothing until touched.
  explicit TrackedVec(size_t n) : TrackedVec(n, allocate_zeroed) {}

  // n elements of unspecified value, for a vector whose every element is written before it is
  // read: a reused block is not zeroed first.
  static TrackedVec for_overwrite(size_t n) { return TrackedVec(n, allocate_for_overwrite); }

  explicit TrackedVec(std::span<const T> src) : TrackedVec(src.size(), allocate_for_overwrite) {
    if (!src.empty()) std::memcpy(data_, src.data(), src.size() * sizeof(T));
  }

  TrackedVec(TrackedVec&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  TrackedVec& operator=(TrackedVec&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  TrackedVec(const TrackedVec&) = delete;
  TrackedVec& operator=(const TrackedVec&) = delete;

  ~TrackedVec() { release(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  int64_t tracked_bytes() const { return static_cast<int64_t>(size_ * sizeof(T)); }

 private:
  TrackedVec(size_t n, void* (*allocate)(size_t)) : size_(n) {
    if (n != 0) {
      check_bytes(n);
      data_ = static_cast<T*>(allocate(n * sizeof(T)));
      if (data_ == nullptr) fatal("memory allocation of " + std::to_string(n * sizeof(T)) + " bytes failed");
    }
    MemoryTracker::global().add(tracked_bytes());
  }

  static void check_bytes(size_t n) {
    if (n > static_cast<size_t>(std::numeric_limits<int64_t>::max()) / sizeof(T))
      fatal("memory allocation of " + std::to_string(n) + " elements of " +
            std::to_string(sizeof(T)) + " bytes overflows");
  }

  void release() {
    if (data_ == nullptr && size_ == 0) return;
    MemoryTracker::global().sub(tracked_bytes());
    free_block(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace ornix
