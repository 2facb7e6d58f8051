// Frame lookup: the name, file and line that the profile shows for a frame key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zkvm/host/server/exec/profiler/frame.h"

namespace ornix::profiler {

class LineContext;

struct FrameSources {
  const FunctionTable& functions;
  const InlineFrameTable& inline_frames;
  const LineContext* line_context = nullptr;  // null without debugging information
};

// Paging frames get their fixed names; inline frames the frame stored for their origin;
// function frames the outermost usable debugging-information frame at their entry, else the
// function table's name shortened by fallback_frame_name, else nothing.
std::optional<Frame> lookup_frame(const FrameSources& sources, const FrameKey& key);

// The name a function-table entry gives without usable debugging information: the text before
// the last "::" (all of it when there is none), with every "&" removed.
std::string fallback_frame_name(std::string_view table_name);

}  // namespace ornix::profiler
