// Profile assembly and frame lookup: the samples, locations, functions and strings that a
// call tree gives, the fallback names of the function table, and the string table.
#include <gtest/gtest.h>

#include <map>

#include "zkvm/host/server/exec/profiler/call_tracker.h"
#include "zkvm/host/server/exec/profiler/frame_lookup.h"
#include "zkvm/host/server/exec/profiler/profile_assembly.h"
#include "zkvm/host/server/exec/profiler/profiler.h"
#include "zkvm/tests/profiler_test_util.h"

namespace ornix::profiler {
namespace {

// RISC-V JAL with rd=ra and offset 0, which the tracker treats as a call.
uint32_t jal_ra() { return 1 << 7 | 0x6F; }
// RISC-V JALR x0, 0(ra), the usual return.
uint32_t ret() { return 1 << 15 | 0x67; }
// ADDI with every register x0, an instruction that neither calls nor returns.
constexpr uint32_t kAddi = 0x13;

const FrameKey kMain = FunctionFrame{0x100};
const FrameKey kF = FunctionFrame{0x200};
const FrameKey kPageIn = PagingFrame{PagingKind::PageIn};

// The frames of the worked example: main in m.c at line 3, f in f.c at line 7.
std::optional<Frame> example_lookup(const FrameKey& key) {
  if (key == kMain) return Frame{"main", "m.c", 3};
  if (key == kF) return Frame{"f", "f.c", 7};
  if (key == kPageIn) return Frame{"[PageIn]", "", 0};
  return std::nullopt;
}

// main at 0x100 calls f at 0x200, f returns, then 322 page-in cycles are charged. The expected
// tables below follow from this.
TEST(ProfilerAssembly, WorkedExample) {
  FunctionTable functions{{0x100, "main"}, {0x200, "f"}};
  InlineFrameTable none;
  CallTracker t(functions, none);
  for (auto [cycle, pc, insn] : std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>{
           {0, 0xF8, jal_ra()}, {1, 0x100, kAddi}, {2, 0x104, jal_ra()}, {3, 0x200, kAddi},
           {4, 0x204, ret()}, {5, 0x108, kAddi}})
    t.on_instruction_start(cycle, pc, insn);
  t.on_paging(PagingKind::PageIn, 322);

  ProfileBuilder b;
  collect_samples(t.root(), example_lookup, b);
  const PprofProfile& p = b.profile();
  // New strings are appended after the four initial ones in order of first use. [PageIn] has an
  // empty file, so its function's filename is index 0.
  EXPECT_EQ(p.string_table, (std::vector<std::string>{"", "cycles", "count", "unknown", "main", "m.c", "f",
                                                      "f.c", "[PageIn]"}));
  EXPECT_EQ(p.function, (std::vector<PprofFunction>{{1, 4, 0, 5, 0}, {2, 6, 0, 7, 0}, {3, 8, 0, 0, 0}}));
  // main gets three locations because a caller's location takes the address of the frame below it:
  // 0x200 under f and 0 under the paging frame.
  EXPECT_EQ(p.location, (std::vector<PprofLocation>{{1, 0, 0x100, {{1, 3}}, false},
                                                    {2, 0, 0x200, {{2, 7}}, false},
                                                    {3, 0, 0x200, {{1, 3}}, false},
                                                    {4, 0, 0, {{3, 0}}, false},
                                                    {5, 0, 0, {{1, 3}}, false}}));
  // Samples list locations leaf first. main and f are each charged 2 cycles, and the paging frame
  // 322.
  EXPECT_EQ(p.sample, (std::vector<PprofSample>{{{1}, {2}, {}}, {{2, 3}, {2}, {}}, {{4, 5}, {322}, {}}}));
}

// Trees built by hand, for the edge cases of the walk.
struct TreeEntry {
  std::vector<FrameKey> path;  // the node's path, then the entry's key last
  uint64_t cycles;
};
// Descends through the child node at each key but the last, then adds the cycles to the last key's
// entry at that node.
void add(CallNode& root, const TreeEntry& e) {
  CallNode* n = &root;
  for (size_t i = 0; i + 1 < e.path.size(); ++i) {
    const size_t slot = n->entry_index(e.path[i]);
    n = &n->child_at(slot);
  }
  n->entry(n->entry_index(e.path.back())).cycles += e.cycles;
}

TEST(ProfilerAssembly, EdgeCasesOfTheWalk) {
  const FrameKey kNoFrame = FunctionFrame{0x999};
  const FrameKey kMain2 = FunctionFrame{0x104};  // main again, on another line
  auto lookup = [&](const FrameKey& key) -> std::optional<Frame> {
    if (key == kMain2) return Frame{"main", "m.c", 4};
    if (key == FrameKey{FunctionFrame{0x300}}) return Frame{"g", "unknown", 0};
    return example_lookup(key);
  };
  struct Case {
    const char* what;
    std::vector<TreeEntry> tree;
    std::vector<std::vector<uint64_t>> samples;  // location ids of each sample
    // The number of functions and locations the walk creates.
    size_t functions, locations;
  };
  const Case cases[] = {
      {"an empty tree gives nothing", {}, {}, 0, 0},
      {"an entry with 0 cycles makes its function and location but no sample", {{{kMain}, 0}}, {}, 1, 1},
      {"a root entry without a frame gives no sample; its child is walked with the empty path",
       {{{kNoFrame}, 5}, {{kNoFrame, kF}, 2}},
       {{1}},
       1,
       1},
      {"a deeper entry without a frame gives a sample over its node's path, at its own address",
       {{{kMain}, 1}, {{kMain, kNoFrame}, 4}},
       {{1}, {2}},
       1,
       2},
      {"recursion repeats a location id for each frame of it",
       {{{kF}, 1}, {{kF, kF}, 1}},
       {{1}, {1, 1}},
       1,
       1},
      {"two lines of one function share the function, not the location",
       {{{kMain}, 1}, {{kMain2}, 1}},
       {{1}, {2}},
       1,
       2},
  };
  for (const Case& c : cases) {
    CallNode root;
    for (const TreeEntry& e : c.tree) add(root, e);
    ProfileBuilder b;
    collect_samples(root, lookup, b);
    std::vector<std::vector<uint64_t>> samples;
    for (const PprofSample& s : b.profile().sample) samples.push_back(s.location_id);
    EXPECT_EQ(samples, c.samples) << c.what;
    EXPECT_EQ(b.profile().function.size(), c.functions) << c.what;
    EXPECT_EQ(b.profile().location.size(), c.locations) << c.what;
  }

  // A file name equal to a string already present reuses its index.
  CallNode root;
  // Function g names its file unknown, which a new table already holds at index 3.
  add(root, {{FunctionFrame{0x300}}, 1});
  ProfileBuilder b;
  collect_samples(root, lookup, b);
  ASSERT_EQ(b.profile().function.size(), 1u);
  EXPECT_EQ(b.profile().function[0].filename, kStringUnknown);
  // Only the name g is new, so the table grows from 4 strings to 5.
  EXPECT_EQ(b.profile().string_table.size(), 5u);
}

// A deep tree is walked without a recursion per level.
TEST(ProfilerAssembly, DeepTreeOnASmallStack) {
  // Deep enough that a walk recursing once per level would overflow the small stack used below.
  constexpr size_t kDepth = 2000;
  size_t samples = 0, longest = 0;
  run_on_small_stack([&] {
    FunctionTable functions{{0x200, "f"}};
    InlineFrameTable none;
    CallTracker t(functions, none);
    // The first call enters f from outside. Each later JAL at 0x200 with offset 0 calls f again
    // from inside itself, nesting one level per cycle.
    t.on_instruction_start(0, 0xF8, jal_ra());
    for (size_t i = 1; i <= kDepth; ++i) t.on_instruction_start(i, 0x200, jal_ra());
    ProfileBuilder b;
    collect_samples(t.root(), example_lookup, b);
    samples = b.profile().sample.size();
    for (const PprofSample& s : b.profile().sample) longest = std::max(longest, s.location_id.size());
  });
  // 2000 nested calls give 1999 samples, and the longest holds 1999 locations.
  EXPECT_EQ(samples, kDepth - 1);
  EXPECT_EQ(longest, kDepth - 1);
}

TEST(ProfilerFrameLookup, FallbackNamesOfTheFunctionTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"main", "main"},   {"a:::b", "a:"},  {"x::<&y>::z", "x::<y>"},
      {"&&", ""},         {"::f", ""},      {"app::run::tail", "app::run"},
      {"", ""},           {"core::fmt::write::h0123456789abcdef", "core::fmt::write"},
  };
  // The cases show the last ::-separated part dropped and every '&' removed, with names lacking ::
  // kept whole.
  for (auto [name, want] : cases) EXPECT_EQ(fallback_frame_name(name), want) << name;
}

TEST(ProfilerFrameLookup, FramesByKind) {
  const FunctionTable functions{{0x100, "app::run::tail"}, {0x200, ""}};
  InlineFrameTable inl;
  inl.origin_frames[0x40] = Frame{"helper", "/src/h.rs", 12};
  const InlineFrameTable empty;
  // The third source is null in both, so with and without differ only by the stored inline origin.
  const FrameSources with{functions, inl, nullptr};
  const FrameSources without{functions, empty, nullptr};
  struct Case {
    const char* what;
    const FrameSources& sources;
    FrameKey key;
    std::optional<Frame> want;
  };
  const Case cases[] = {
      {"page-in", with, PagingFrame{PagingKind::PageIn}, Frame{"[PageIn]", "", 0}},
      {"page-out", with, PagingFrame{PagingKind::PageOut}, Frame{"[PageOut]", "", 0}},
      {"a stored origin", with, InlineFrame{0x40, 0x110, 0x120}, Frame{"helper", "/src/h.rs", 12}},
      {"an origin not stored", with, InlineFrame{0x41, 0x110, 0x120}, std::nullopt},
      {"inline frames off", without, InlineFrame{0x40, 0x110, 0x120}, std::nullopt},
      {"a table entry without debugging information", with, FunctionFrame{0x100}, Frame{"app::run", "unknown", 0}},
      {"an empty table name", with, FunctionFrame{0x200}, Frame{"", "unknown", 0}},
      {"an address inside a function, matched by exact address only", with, FunctionFrame{0x104}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup_frame(c.sources, c.key), c.want) << c.what;
}

TEST(ProfilerStringTable, InterningKeepsEachTextOnce) {
  ProfileBuilder b;
  EXPECT_EQ(b.profile().string_table, (std::vector<std::string>{"", "cycles", "count", "unknown"}));
  // Matching is exact: a change of case or a trailing space makes a new entry, and a repeat
  // returns the first index.
  EXPECT_EQ(b.intern_string(""), 0u);
  EXPECT_EQ(b.intern_string("unknown"), 3u);
  EXPECT_EQ(b.intern_string("Unknown"), 4u);
  EXPECT_EQ(b.intern_string("unknown "), 5u);
  EXPECT_EQ(b.intern_string("Unknown"), 4u);
  EXPECT_EQ(b.profile().string_table.size(), 6u);
  // The builder starts with one sample type, naming strings 1 and 2 (cycles and count).
  EXPECT_EQ(b.profile().sample_type, (std::vector<PprofValueType>{{1, 2}}));
}

TEST(ProfilerOptionsFromEnvironment, InlineSwitch) {
  const std::pair<std::optional<std::string_view>, bool> cases[] = {
      {"TRUE", true}, {"Yes", true},   {"1", true},  {"true", true},  {"on", false},
      {"0", false},   {"", false},     {" true", false}, {"true ", false}, {std::nullopt, false},
      {"\xFF", false}, {"yes\xC3", false},
  };
  // Only TRUE, Yes, 1 and true switch it on. on, spaces around true, an unset value and strings
  // with stray non-ASCII bytes are all read as off.
  for (auto [value, want] : cases) EXPECT_EQ(inline_functions_switch(value), want) << value.value_or("(unset)");
}

}  // namespace
}  // namespace ornix::profiler
