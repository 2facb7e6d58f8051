// Released large blocks kept for reuse, keyed by their mapped length, so that a later buffer of
// the same size (the next proof's, the next FRI round's) takes memory that is already faulted in
// instead of fresh pages the system must zero. Kept bytes are counted by the MemoryTracker apart
// from the live ones, and the cache keeps only as much as fits under the live peak: live and
// kept bytes together never exceed the most the live buffers ever needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "zkp/hal/memory_tracker.h"

namespace ornix {

class BlockCache {
 public:
  // Gives a block of `len` mapped bytes back to the system.
  using Release = void (*)(void* block, size_t len);

  BlockCache(MemoryTracker& tracker, Release release) : tracker_(tracker), release_(release) {}
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() { clear(); }

  // A kept block of exactly `len` bytes (its contents as its last owner left them), or null.
  void* take(size_t len);

  // Keeps a block of `len` mapped bytes for reuse.
  void put(void* block, size_t len);

  // Before a new block of `len` bytes is mapped: releases kept blocks, largest first, until the
  // live bytes, the kept ones and `len` together stay within the live peak, or none is kept.
  void make_room(size_t len);

  // Releases every kept block.
  void clear();

  size_t kept_bytes() const;

 private:
  MemoryTracker& tracker_;
  Release release_;
  mutable std::mutex mu_;
  std::multimap<size_t, void*> blocks_;
  size_t kept_ = 0;
};

}  // namespace ornix
