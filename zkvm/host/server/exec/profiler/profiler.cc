/*
 * Turns the guest ELF's symbols and DWARF data, plus an optional inline-frame table, into a trace
 * callback that produces a pprof profile. create reads the ELF and its debugging sections, builds
 * the tables and the line context, and adds each loadable segment starting at kGuestTextStart as a
 * mapping. from_tables skips all of that. During a run, on_trace_event passes instruction starts
 * and paging events to the CallTracker, which grows the call tree. Afterwards write_pprof_profile
 * walks that tree once into the ProfileBuilder, resolving frame keys through lookup_frame, and
 * encodes the profile.
 */
#include "zkvm/host/server/exec/profiler/profiler.h"

#include <cstdlib>

#include "common/replace_file.h"
#include "common/utf8.h"
#include "zkvm/host/server/exec/profiler/call_tracker.h"
#include "zkvm/host/server/exec/profiler/dwarf_image.h"
#include "zkvm/host/server/exec/profiler/elf_image.h"
#include "zkvm/host/server/exec/profiler/frame_lookup.h"
#include "zkvm/host/server/exec/profiler/inline_frame_table.h"
#include "zkvm/host/server/exec/profiler/line_context.h"
#include "zkvm/host/server/exec/profiler/pprof_encode.h"
#include "zkvm/host/server/exec/profiler/profile_assembly.h"

namespace ornix::profiler {

bool inline_functions_switch(std::optional<std::string_view> value) {
  if (!value || !is_valid_utf8(*value)) return false;
  // Only ASCII letters can lower-case to the accepted words, so ASCII folding suffices.
  std::string lower(*value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  // After folding, "TRUE" and "Yes" are accepted, while " yes" (with a leading space), "on" and
  // "2" are not.
  return lower == "1" || lower == "yes" || lower == "true";
}

bool inline_functions_enabled_from_env() {
  const char* v = std::getenv(kInlineFunctionsVariable);
  // An unset variable becomes nullopt and so reads as off.
  return inline_functions_switch(v ? std::optional<std::string_view>(v) : std::nullopt);
}

Profiler::Profiler(FunctionTable functions, InlineFrameTable inline_frames)
    : function_table_(std::move(functions)), inline_frame_table_(std::move(inline_frames)) {
  // The tracker is given the member tables, not the constructor's arguments, which have already
  // been moved from.
  tracker_ = std::make_unique<CallTracker>(function_table_, inline_frame_table_);
}

Profiler::~Profiler() = default;

std::shared_ptr<Profiler> Profiler::from_tables(FunctionTable functions, InlineFrameTable inline_frames) {
  // The constructor is private, so the object is created with new rather than make_shared.
  return std::shared_ptr<Profiler>(new Profiler(std::move(functions), std::move(inline_frames)));
}

Result<std::shared_ptr<Profiler>> Profiler::create(std::span<const uint8_t> user_elf, ProfilerOptions options) {
  ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ElfImage> elf, ElfImage::open(user_elf));
  ORNIX_ASSIGN_OR_RETURN(std::shared_ptr<const DwarfImage> dwarf, DwarfImage::open(load_debug_sections(*elf)));

  InlineFrameTable inline_frames;
  // The inline table is built only when the option is on; otherwise it stays empty.
  if (options.enable_inline_functions) {
    // A table that cannot be built is left empty: inline frames then do not appear.
    if (Result<InlineFrameTable> t = build_inline_frame_table(*dwarf); t.ok()) inline_frames = std::move(*t);
  }
  ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<LineContext> line_context, LineContext::create(dwarf));
  ORNIX_ASSIGN_OR_RETURN(std::vector<LoadSegment> segments, elf->load_segments());
  ORNIX_ASSIGN_OR_RETURN(FunctionTable functions, elf->function_symbols());

  std::shared_ptr<Profiler> p(new Profiler(std::move(functions), std::move(inline_frames)));
  p->dwarf_ = std::move(dwarf);
  p->line_context_ = std::move(line_context);
  // Only a segment whose vaddr equals kGuestTextStart becomes a mapping, always with id 1. With no
  // such segment, locations get mapping id 0.
  for (const LoadSegment& s : segments) {
    if (s.vaddr != kGuestTextStart) continue;
    PprofMapping m;
    m.id = 1;
    m.memory_start = s.vaddr;
    m.memory_limit = s.vaddr + s.memsz;
    m.file_offset = s.offset;
    m.filename = kStringUnknown;
    m.has_functions = true;
    m.has_line_numbers = true;
    m.has_inline_frames = true;
    p->builder_.profile().mapping.push_back(m);
  }
  return p;
}

Status Profiler::on_trace_event(const rv32im::TraceEvent& event) {
  // Other event kinds are ignored, and success is always returned.
  if (const auto* i = std::get_if<rv32im::InstructionStart>(&event)) {
    tracker_->on_instruction_start(i->cycle, i->pc, i->insn);
  } else if (const auto* in = std::get_if<rv32im::PageIn>(&event)) {
    tracker_->on_paging(PagingKind::PageIn, in->cycles);
  } else if (const auto* out = std::get_if<rv32im::PageOut>(&event)) {
    tracker_->on_paging(PagingKind::PageOut, out->cycles);
  }
  return {};
}

std::optional<Frame> Profiler::lookup_frame(const FrameKey& key) const {
  // A profiler made by from_tables has a null line context here, since it never sets one.
  return profiler::lookup_frame(FrameSources{function_table_, inline_frame_table_, line_context_.get()}, key);
}

std::vector<uint8_t> Profiler::write_pprof_profile() {
  // collect_samples appends samples, so walking again would count every cycle twice. The flag
  // makes later calls re-encode the same profile.
  if (!assembled_) {
    assembled_ = true;
    collect_samples(tracker_->root(), [this](const FrameKey& key) { return lookup_frame(key); }, builder_);
  }
  return encode_pprof(builder_.profile());
}

Status Profiler::write_profile(const std::string& path) {
  const std::vector<uint8_t> bytes = write_pprof_profile();
  return write_file_replacing(path, bytes);
}

const CallNode& Profiler::root() const { return tracker_->root(); }
const std::vector<FrameKey>& Profiler::stack() const { return tracker_->stack(); }

}  // namespace ornix::profiler
