/*
 * Keeps freed blocks in a multimap ordered by length, guarded by one mutex. The tracker's cached
 * count moves with every change to kept_. take and put move single blocks in and out, while
 * make_room and clear give blocks back through release_, which they call only after the lock is
 * dropped.
 */
#include "zkp/hal/block_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ornix {

void* BlockCache::take(size_t len) {
  void* block = nullptr;
  void* rest = nullptr;
  size_t rest_len = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The shortest kept block that holds len; the part beyond len stays kept on its own.
    auto it = blocks_.lower_bound(len);
    if (it == blocks_.end()) return nullptr;
    const size_t have = it->first;
    block = it->second;
    blocks_.erase(it);
    kept_ -= have;
    tracker_.sub_cached(static_cast<int64_t>(have));
    if (have > len) {
      rest = static_cast<char*>(block) + len;
      rest_len = have - len;
      // A remainder shorter than min_kept_ could serve no request, so it is released after the
      // lock is dropped.
      if (rest_len >= min_kept_) {
        blocks_.emplace(rest_len, rest);
        kept_ += rest_len;
        tracker_.add_cached(static_cast<int64_t>(rest_len));
        rest = nullptr;
      }
    }
  }
  if (rest != nullptr) release_(rest, rest_len);  // too short to serve a request
  return block;
}

void BlockCache::put(void* block, size_t len) {
  std::lock_guard<std::mutex> lock(mu_);
  blocks_.emplace(len, block);
  kept_ += len;
  tracker_.add_cached(static_cast<int64_t>(len));
}

void BlockCache::make_room(size_t len) {
  std::vector<std::pair<size_t, void*>> victims;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Example: peak 100, live total 60 and len 30 give allowed = 10. If kept blocks of 5 and 20
    // bytes are held, the 20-byte block is released, leaving 5.
    const int64_t room = tracker_.peak() - tracker_.total() - static_cast<int64_t>(len);
    // A negative room, when the live total plus len already pass the peak, allows no kept bytes at
    // all.
    const size_t allowed = room > 0 ? static_cast<size_t>(room) : 0;
    while (kept_ > allowed && !blocks_.empty()) {
      // The multimap's last entry is the longest block, so the largest are released first.
      auto last = std::prev(blocks_.end());
      victims.emplace_back(*last);
      kept_ -= last->first;
      tracker_.sub_cached(static_cast<int64_t>(last->first));
      blocks_.erase(last);
    }
  }
  // Unmapping is slow; it happens outside the lock.
  for (const auto& [bytes, block] : victims) release_(block, bytes);
}

void BlockCache::clear() {
  std::multimap<size_t, void*> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The blocks are swapped out under the lock and released afterwards.
    all.swap(blocks_);
    tracker_.sub_cached(static_cast<int64_t>(kept_));
    kept_ = 0;
  }
  for (const auto& [bytes, block] : all) release_(block, bytes);
}

size_t BlockCache::kept_bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return kept_;
}

}  // namespace ornix
