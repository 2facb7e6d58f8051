#include "zkvm/host/server/exec/profiler/profile_assembly.h"

#include <unordered_map>
#include <vector>

namespace ornix::profiler {

namespace {

// A frame of a path once its function is interned.
struct PathFrame {
  uint64_t function_id = 0;
  uint64_t line = 0;
};

struct PendingNode {
  const CallNode* node = nullptr;
  size_t next = 0;
  std::vector<PathFrame> path;  // outermost first
};

}  // namespace

void collect_samples(const CallNode& root, const FrameLookup& lookup, ProfileBuilder& builder) {
  // A key's frame is looked up and its function interned when the key is first met; later
  // meetings reuse the result, which is what looking it up again would give.
  std::unordered_map<FrameKey, std::optional<PathFrame>, FrameKeyHash> resolved;
  auto resolve = [&](const FrameKey& key) -> std::optional<PathFrame> {
    if (auto it = resolved.find(key); it != resolved.end()) return it->second;
    std::optional<PathFrame> out;
    if (std::optional<Frame> f = lookup(key)) out = PathFrame{builder.intern_function(*f), f->line};
    resolved.emplace(key, out);
    return out;
  };

  std::vector<PendingNode> pending;
  pending.push_back(PendingNode{&root, 0, {}});
  std::vector<uint64_t> locations;
  while (!pending.empty()) {
    PendingNode& top = pending.back();
    if (top.next == top.node->entries().size()) {
      pending.pop_back();
      continue;
    }
    const CallEntry& entry = top.node->entries()[top.next++];
    std::vector<PathFrame> path = top.path;
    if (std::optional<PathFrame> f = resolve(entry.key)) path.push_back(*f);

    const uint64_t address = frame_key_address(entry.key);
    locations.clear();
    for (size_t i = path.size(); i-- > 0;)
      locations.push_back(builder.intern_location(address, path[i].function_id, path[i].line));
    if (!locations.empty() && entry.cycles != 0) {
      PprofSample sample;
      sample.location_id = locations;
      sample.value.push_back(int64_t(entry.cycles));
      builder.profile().sample.push_back(std::move(sample));
    }
    if (entry.child) pending.push_back(PendingNode{entry.child.get(), 0, std::move(path)});
  }
}

}  // namespace ornix::profiler
