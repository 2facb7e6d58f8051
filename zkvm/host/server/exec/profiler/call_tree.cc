#include "zkvm/host/server/exec/profiler/call_tree.h"

namespace ornix::profiler {

CallNode::~CallNode() {
  // Detach every descendant into a flat list first, so that each node is destroyed with
  // no children left and no destructor call nests inside another.
  std::vector<std::unique_ptr<CallNode>> pending;
  for (CallEntry& e : entries_)
    if (e.child) pending.push_back(std::move(e.child));
  while (!pending.empty()) {
    std::unique_ptr<CallNode> node = std::move(pending.back());
    pending.pop_back();
    for (CallEntry& e : node->entries_)
      if (e.child) pending.push_back(std::move(e.child));
  }
}

size_t CallNode::entry_index(const FrameKey& key) {
  auto [it, inserted] = index_.try_emplace(key, uint32_t(entries_.size()));
  if (inserted) entries_.push_back(CallEntry{key, 0, nullptr});
  return it->second;
}

CallNode& CallNode::child_at(size_t i) {
  CallEntry& e = entries_[i];
  if (!e.child) e.child = std::make_unique<CallNode>();
  return *e.child;
}

const CallEntry* CallNode::find(const FrameKey& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

const CallNode* CallNode::child(const FrameKey& key) const {
  const CallEntry* e = find(key);
  return e ? e->child.get() : nullptr;
}

}  // namespace ornix::profiler
