// The call tree of the guest profiler. A node stands for a call path P; its entry under a
// key K holds the cycles charged while the stack was P + [K], and the entry's child, when
// present, is the node of P + [K]. Entries keep their order of creation, so every walk of
// the tree is deterministic.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

class CallNode;

struct CallEntry {
  FrameKey key;
  uint64_t cycles = 0;
  std::unique_ptr<CallNode> child;
};

class CallNode {
 public:
  CallNode() = default;
  CallNode(const CallNode&) = delete;
  CallNode& operator=(const CallNode&) = delete;
  // Releases the subtree without recursion, however deep it is.
  ~CallNode();

  // The position of the entry under `key`, created with 0 cycles when absent.
  size_t entry_index(const FrameKey& key);
  // The child of entry i, created empty when absent.
  CallNode& child_at(size_t i);
  CallEntry& entry(size_t i) { return entries_[i]; }

  const std::vector<CallEntry>& entries() const { return entries_; }
  // The entry under `key`, or null.
  const CallEntry* find(const FrameKey& key) const;
  // The child under `key`, or null.
  const CallNode* child(const FrameKey& key) const;

 private:
  std::vector<CallEntry> entries_;
  std::unordered_map<FrameKey, uint32_t, FrameKeyHash> index_;
};

}  // namespace ornix::profiler
