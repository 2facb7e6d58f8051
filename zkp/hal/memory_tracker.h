// The process-wide byte count of all compute buffers: the total of the live tracked vectors
// and the highest total seen, apart from them the bytes of released blocks kept for reuse
// (block_cache.h), and the bytes of fresh mappings made so far. One mutex guards all four; it
// is a leaf lock held for one update.
#pragma once

#include <cstdint>
#include <mutex>

namespace ornix {

class MemoryTracker {
 public:
  // The one instance of the process, created on first use and never destroyed.
  static MemoryTracker& global();

  void add(int64_t bytes);
  void sub(int64_t bytes);

  int64_t total() const;
  int64_t peak() const;
  // Starts a fresh peak from the live total, so a measurement sees its own highest total.
  void reset_peak();

  // Bytes held by the block cache: neither live nor part of the peak.
  void add_cached(int64_t bytes);
  void sub_cached(int64_t bytes);
  int64_t cached() const;

  // Bytes of fresh mappings made for large blocks since the process began: memory the system
  // had to supply and zero on first touch, where a kept block would have served.
  void add_mapped(int64_t bytes);
  int64_t mapped() const;

 private:
  mutable std::mutex mu_;
  int64_t total_ = 0;
  int64_t peak_ = 0;
  int64_t cached_ = 0;
  int64_t mapped_ = 0;
};

}  // namespace ornix
