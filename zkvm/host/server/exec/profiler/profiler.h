// The guest profiler: a trace callback that charges the cycles of a guest run to the guest's
// call stacks and turns them into a pprof profile with names, files and lines from the guest
// ELF's symbols and DWARF debugging information.
//
// Use: create it from the user ELF when a profile path is set, register it among the run's
// trace callbacks, and when the run has ended without error call write_profile(path) once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit-rv32im/execute/trace.h"
#include "common/error.h"
#include "zkvm/host/server/exec/profiler/call_tree.h"
#include "zkvm/host/server/exec/profiler/frame.h"
#include "zkvm/host/server/exec/profiler/profile_record.h"

namespace ornix::profiler {

class CallTracker;
class DwarfImage;
class LineContext;

// The guest address at which the profile's mappings start: loadable segments that begin here
// become mappings.
inline constexpr uint64_t kGuestTextStart = 0x00200800;

inline constexpr const char* kInlineFunctionsVariable = "ORNIX_PPROF_ENABLE_INLINE_FUNCTIONS";

struct ProfilerOptions {
  bool enable_inline_functions = false;
};

// The switch value of ORNIX_PPROF_ENABLE_INLINE_FUNCTIONS: "1", "yes" or "true" in any letter
// case switch inline frames on; anything else, an unset variable or bytes that are not UTF-8
// leave them off.
bool inline_functions_switch(std::optional<std::string_view> value);
// The switch as the process environment sets it.
bool inline_functions_enabled_from_env();

class Profiler final : public rv32im::TraceCallback {
 public:
  // Builds the profiler from the guest's user ELF. Fails when the ELF, its symbol table or a
  // function symbol's name cannot be read, or the address-to-line context cannot be built;
  // faults in the inline frame table only leave that table empty.
  static Result<std::shared_ptr<Profiler>> create(std::span<const uint8_t> user_elf, ProfilerOptions options);

  // A profiler over the given tables, with no debugging information and no mapping.
  static std::shared_ptr<Profiler> from_tables(FunctionTable functions, InlineFrameTable inline_frames);

  ~Profiler() override;
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  // Never fails: profiling does not end a run.
  Status on_trace_event(const rv32im::TraceEvent& event) override;

  // Completes the profile from the call tree and returns its encoding. The tree is walked
  // once; a later call encodes the same profile again.
  std::vector<uint8_t> write_pprof_profile();

  // write_pprof_profile, then replaces the file at `path` with the bytes (write_file_replacing:
  // through a new file beside it, renamed into place). Fails with the operating system's error.
  Status write_profile(const std::string& path);

  // The frame that the profile shows for `key`, or nothing.
  std::optional<Frame> lookup_frame(const FrameKey& key) const;

  const PprofProfile& profile() const { return builder_.profile(); }
  const CallNode& root() const;
  const std::vector<FrameKey>& stack() const;
  const FunctionTable& function_table() const { return function_table_; }
  const InlineFrameTable& inline_frame_table() const { return inline_frame_table_; }

 private:
  Profiler(FunctionTable functions, InlineFrameTable inline_frames);

  FunctionTable function_table_;
  InlineFrameTable inline_frame_table_;
  std::shared_ptr<const DwarfImage> dwarf_;
  std::unique_ptr<LineContext> line_context_;
  ProfileBuilder builder_;
  std::unique_ptr<CallTracker> tracker_;
  bool assembled_ = false;
};

}  // namespace ornix::profiler
