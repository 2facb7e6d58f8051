// Released large blocks kept for reuse, keyed by their mapped length, so that a later buffer
// (the next proof's, or a later stage's of the same proof) takes memory that is already faulted
// in instead of fresh pages the system must supply and zero. A request takes the shortest kept
// block that holds it; the remainder of a longer block is kept as a block of its own. Kept bytes are counted by the MemoryTracker apart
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

  // Remainders shorter than min_kept (requests that short never come here) are released when
  // a block is split.
  BlockCache(MemoryTracker& tracker, Release release, size_t min_kept = 0)
      : tracker_(tracker), release_(release), min_kept_(min_kept) {}
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() { clear(); }

  // A block of `len` bytes cut from the front of the shortest kept block of at least `len`
  // bytes (its contents as its last owner left them), or null. Lengths are multiples of the
  // mapping granule, so both parts of a split block stay whole mappings.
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
  size_t min_kept_;
  mutable std::mutex mu_;
  std::multimap<size_t, void*> blocks_;
  size_t kept_ = 0;
};

}  // namespace ornix
