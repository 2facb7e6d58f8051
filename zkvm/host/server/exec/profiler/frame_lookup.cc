/*
 * Resolves a frame key to the name, file and line that the profile shows. Debugging information is
 * preferred, with the ELF function table as fallback.
 */
#include "zkvm/host/server/exec/profiler/frame_lookup.h"

#include <algorithm>

#include "zkvm/host/server/exec/profiler/line_context.h"

namespace ornix::profiler {

std::string fallback_frame_name(std::string_view table_name) {
  std::string_view kept = table_name;
  // E.g. "core::fmt::write" becomes "core::fmt", and "a&b::c" becomes "ab".
  if (size_t at = table_name.rfind("::"); at != std::string_view::npos) kept = table_name.substr(0, at);
  std::string out(kept);
  out.erase(std::remove(out.begin(), out.end(), '&'), out.end());
  return out;
}

std::optional<Frame> lookup_frame(const FrameSources& sources, const FrameKey& key) {
  if (const auto* paging = std::get_if<PagingFrame>(&key))
    return Frame{paging->kind == PagingKind::PageIn ? "[PageIn]" : "[PageOut]", "", 0};

  if (const auto* inl = std::get_if<InlineFrame>(&key)) {
    auto it = sources.inline_frames.origin_frames.find(inl->origin);
    // An inline frame whose origin has no stored frame yields nothing.
    if (it == sources.inline_frames.origin_frames.end()) return std::nullopt;
    return it->second;
  }

  const uint64_t address = std::get<FunctionFrame>(key).entry;
  std::optional<Frame> outermost;
  if (sources.line_context) {
    // A lookup error is treated like having no debugging information, so the function table is
    // tried next.
    Result<std::vector<DwarfFrame>> frames = sources.line_context->find_frames(address);
    if (frames.ok()) {
      // find_frames returns frames innermost first, so the last complete frame kept is the
      // outermost; frames lacking a function, file or line are skipped.
      for (DwarfFrame& f : *frames) {
        if (!f.function || !f.file || !f.line) continue;
        outermost = Frame{std::move(*f.function), std::move(*f.file), *f.line};
      }
    }
  }
  if (outermost) return outermost;
  auto it = sources.functions.find(address);
  if (it == sources.functions.end()) return std::nullopt;
  // Without usable debugging information the file is the literal "unknown" and the line is 0.
  return Frame{fallback_frame_name(it->second), "unknown", 0};
}

}  // namespace ornix::profiler
