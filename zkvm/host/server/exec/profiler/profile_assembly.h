// Profile assembly: turns the call tree into samples over unique locations and functions.
#pragma once

#include <functional>
#include <optional>

#include "zkvm/host/server/exec/profiler/call_tree.h"
#include "zkvm/host/server/exec/profiler/frame.h"
#include "zkvm/host/server/exec/profiler/profile_record.h"

namespace ornix::profiler {

// The frame that the profile shows for a key, or nothing; equal keys give equal results.
using FrameLookup = std::function<std::optional<Frame>(const FrameKey&)>;

// Walks the tree from `root` depth first and pre-order, entries in their order of creation,
// and appends one sample for every entry with cycles and at least one frame on its path. The
// walk keeps its pending nodes in a list, so the host stack does not grow with the tree.
void collect_samples(const CallNode& root, const FrameLookup& lookup, ProfileBuilder& builder);

}  // namespace ornix::profiler
