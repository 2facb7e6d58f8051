// The profiler over real guest ELFs: a small rv32im program cross-compiled with debugging
// information and inlining (DWARF 5, DWARF 4, zlib- and zstd-compressed debug sections), and
// hand-built ELF images for the function table's rules.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "binfmt/elf_reader.h"
#include "zkvm/host/server/exec/profiler/profiler.h"
#include "zkvm/tests/profiler_test_util.h"

namespace ornix::profiler {
namespace {

}  // namespace
// Defined in ornix::profiler, outside the anonymous namespace, so googletest finds it by
// argument-dependent lookup and prints a Frame as {name, file, line} when a comparison fails.
void PrintTo(const Frame& f, std::ostream* os) { *os << "{" << f.name << ", " << f.file << ", " << f.line << "}"; }
namespace {

// Reads the whole file as bytes. A missing file yields an empty vector, which Profiler::create
// rejects, like the empty input in ConstructionFailures.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

#ifdef ORNIX_PROFILER_FIXTURE_DIR
// Set only when the fixture was built; without it, REQUIRE_FIXTURE skips the tests that read its
// ELF files.
constexpr bool kHaveFixture = true;
const std::string kFixtureDir = ORNIX_PROFILER_FIXTURE_DIR;
#else
constexpr bool kHaveFixture = false;
const std::string kFixtureDir;
#endif
#define REQUIRE_FIXTURE() \
  if (!kHaveFixture) GTEST_SKIP() << "the fixture needs clang and ld.lld"

// Four builds of main.c. The DWARF 5 build comes first, so InlineFrameTableOnAndOff already holds
// it when the compressed builds are checked.
const char* const kForms[] = {"fixture-dwarf5.elf", "fixture-dwarf4.elf", "fixture-zlib.elf", "fixture-zstd.elf"};

// The line of the source that carries `marker` (main.c, or the header when `header`).
uint64_t marker_line(const std::string& marker, bool header = false) {
  // Returns the 1-based number of the first line that contains "// " plus the marker, so the
  // expected lines follow any edit of the sources. If no line matches, it records a failure and
  // returns 0.
  std::ifstream in(std::string(ORNIX_PROFILER_FIXTURE_SOURCE) + (header ? "/inc/fixture_math.h" : "/main.c"));
  std::string line;
  for (uint64_t n = 1; std::getline(in, line); ++n)
    if (line.find("// " + marker) != std::string::npos) return n;
  ADD_FAILURE() << "no marker " << marker;
  return 0;
}

// These are the file names as the profiler reports them, compared verbatim, including the "./"
// segment of the header path.
const std::string kMainFile = "/fixture/main.c";
const std::string kHeaderFile = "/fixture/./inc/fixture_math.h";

// On failure the error is recorded as a non-fatal failure and nullptr is returned, so the caller's
// ASSERT_TRUE ends the test.
std::shared_ptr<Profiler> fixture_profiler(const std::string& form, bool inline_frames) {
  Result<std::shared_ptr<Profiler>> p = Profiler::create(read_file(kFixtureDir + "/" + form), {inline_frames});
  EXPECT_TRUE(p.ok()) << form << ": " << (p.ok() ? "" : p.error().to_string());
  return p.ok() ? *p : nullptr;
}

// Searches the table linearly by name and returns the first match. A missing name records a
// failure and gives 0.
uint64_t entry_of(const Profiler& p, const std::string& name) {
  for (const auto& [addr, n] : p.function_table())
    if (n == name) return addr;
  ADD_FAILURE() << "no function " << name;
  return 0;
}

// Only three names appear: fx_mix and fx_mix_pair are always inlined, and fx_sink is data, so none
// of them gets an entry.
TEST(ProfilerFixture, FunctionTableAndMapping) {
  REQUIRE_FIXTURE();
  for (const char* form : kForms) {
    auto p = fixture_profiler(form, false);
    ASSERT_TRUE(p);
    std::set<std::string> names;
    for (const auto& [addr, name] : p->function_table()) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"_start", "main", "fx_leaf"})) << form;

    const std::vector<uint8_t> bytes = read_file(kFixtureDir + "/" + form);
    Result<ElfFile> elf = read_elf(bytes);
    ASSERT_TRUE(elf.ok());
    EXPECT_EQ(entry_of(*p, "_start"), elf->e_entry) << form;
    // The expected mapping comes from the one loadable segment (p_type 1, PT_LOAD) that starts at
    // kGuestTextStart. It has mapping id 1 and takes the segment's address range and file offset.
    std::vector<PprofMapping> want;
    for (const ElfProgramHeader& ph : elf->program_headers)
      if (ph.p_type == 1 && ph.p_vaddr == kGuestTextStart)
        want.push_back({1, ph.p_vaddr, ph.p_vaddr + ph.p_memsz, ph.p_offset, 3, 0, true, false, true, true});
    ASSERT_EQ(want.size(), 1u) << form;
    EXPECT_EQ(p->profile().mapping, want) << form;
    // Index 0 is the empty string, as pprof requires. "unknown" is also the file given to frames
    // that lack debugging information, as in FunctionTableRules.
    EXPECT_EQ(p->profile().string_table, (std::vector<std::string>{"", "cycles", "count", "unknown"}));
  }
}

TEST(ProfilerFixture, InlineFrameTableOnAndOff) {
  REQUIRE_FIXTURE();
  // Each inline origin's frame names the inlined function but carries the place it was called
  // from. fx_mix_pair is at the pair-call line of main.c, fx_mix at the mix-call line of the
  // header, and main, inlined into _start, at its call there.
  const std::set<std::tuple<std::string, std::string, uint64_t>> want_frames = {
      {"fx_mix_pair", kMainFile, marker_line("@pair-call")},
      {"fx_mix", kHeaderFile, marker_line("@mix-call", true)},
      {"main", kMainFile, marker_line("@main-call")},
  };
  std::shared_ptr<Profiler> dwarf5;
  for (const char* form : kForms) {
    auto off = fixture_profiler(form, false);
    ASSERT_TRUE(off);
    // With inline frames off, neither table is filled.
    EXPECT_TRUE(off->inline_frame_table().origin_frames.empty()) << form;
    EXPECT_TRUE(off->inline_frame_table().scopes_by_start.empty()) << form;

    auto on = fixture_profiler(form, true);
    ASSERT_TRUE(on);
    const InlineFrameTable& t = on->inline_frame_table();
    std::set<std::tuple<std::string, std::string, uint64_t>> frames;
    for (const auto& [origin, f] : t.origin_frames) frames.insert({f.name, f.file, f.line});
    EXPECT_EQ(frames, want_frames) << form;

    // Counts the start addresses that hold more than one scope, which the fixture's nested
    // inlining must produce.
    size_t nested_lists = 0;
    for (const auto& [start, scopes] : t.scopes_by_start) {
      for (size_t i = 0; i < scopes.size(); ++i) {
        EXPECT_EQ(scopes[i].start, start) << form;
        EXPECT_LT(scopes[i].start, scopes[i].end) << form;
        EXPECT_TRUE(t.origin_frames.contains(scopes[i].origin)) << form;
        // A scope that encloses another comes first.
        for (size_t j = i + 1; j < scopes.size(); ++j) EXPECT_GE(scopes[i].end, scopes[j].end) << form;
      }
      if (scopes.size() > 1) ++nested_lists;
    }
    EXPECT_GT(nested_lists, 0u) << form << ": fx_mix_pair and its first fx_mix begin at one address";

    // Only the zlib and zstd builds, which follow the DWARF 5 one, are compared for equality. The
    // DWARF 4 build is held to the rules above alone.
    if (std::string(form) == "fixture-dwarf5.elf") dwarf5 = on;
    else if (dwarf5 && std::string(form) != "fixture-dwarf4.elf") {
      // Compressed sections decompress to the very same DWARF.
      EXPECT_EQ(t.origin_frames, dwarf5->inline_frame_table().origin_frames) << form;
      EXPECT_EQ(t.scopes_by_start, dwarf5->inline_frame_table().scopes_by_start) << form;
    }
  }
}

TEST(ProfilerFixture, FunctionFramesFromDebuggingInformation) {
  REQUIRE_FIXTURE();
  for (const char* form : kForms) {
    auto p = fixture_profiler(form, true);
    ASSERT_TRUE(p);
    struct Case {
      const char* function;
      Frame want;
    };
    const Case cases[] = {
        // Two rows share fx_leaf's entry address; the later one, its body, names it.
        {"fx_leaf", {"fx_leaf", kMainFile, marker_line("@leaf-body")}},
        {"main", {"main", kMainFile, marker_line("@main-entry")}},
        {"_start", {"_start", kMainFile, marker_line("@start-entry")}},
    };
    // Each entry address resolves to a frame built from debugging information, with a file and a
    // line, not from the symbol alone.
    for (const Case& c : cases)
      EXPECT_EQ(p->lookup_frame(FunctionFrame{uint32_t(entry_of(*p, c.function))}), c.want) << form << " " << c.function;

    // Inside two nested inlined calls of main: main, at the call site of the outer call.
    const uint64_t main_entry = entry_of(*p, "main");
    // Searches the addresses between main's and _start's entries for a start with two or more
    // scopes; map order leaves the highest such address.
    std::optional<uint64_t> nested;
    for (const auto& [start, scopes] : p->inline_frame_table().scopes_by_start)
      if (scopes.size() > 1 && start > main_entry && start < entry_of(*p, "_start")) nested = start;
    ASSERT_TRUE(nested) << form;
    EXPECT_EQ(p->lookup_frame(FunctionFrame{uint32_t(*nested)}), (Frame{"main", kMainFile, marker_line("@pair-call")}))
        << form;
  }
}

// A straight run through main's body: the same cycles, with and without inline frames.
TEST(ProfilerFixture, RunThroughInlinedCode) {
  REQUIRE_FIXTURE();
  std::map<bool, std::vector<std::vector<std::string>>> stacks;  // function names of each sample
  std::map<bool, int64_t> totals;
  for (bool inline_frames : {false, true}) {
    auto p = fixture_profiler("fixture-dwarf5.elf", inline_frames);
    ASSERT_TRUE(p);
    const uint32_t main_entry = uint32_t(entry_of(*p, "main"));
    const uint32_t end = uint32_t(entry_of(*p, "_start"));
    uint64_t cycle = 0;
    // A jal ra whose next event is at main's entry enters main, as jal(1) does in the call
    // tracking tests. Its own cycle is charged to no frame.
    ASSERT_TRUE(p->on_trace_event(rv32im::InstructionStart{cycle++, 0x100, 1 << 7 | 0x6F}).ok());  // jal ra
    // Every word of main's range runs as a no-op addi, so no jump changes the stack; only inline
    // scopes open and close as the pc passes them.
    for (uint32_t pc = main_entry; pc < end; pc += 4)
      ASSERT_TRUE(p->on_trace_event(rv32im::InstructionStart{cycle++, pc, 0x13}).ok());
    p->write_pprof_profile();
    const PprofProfile& prof = p->profile();
    for (const PprofSample& s : prof.sample) {
      totals[inline_frames] += s.value.at(0);
      std::vector<std::string> names;
      for (uint64_t id : s.location_id) {
        // pprof ids are 1-based, so id - 1 indexes the location and function vectors.
        const PprofLocation& loc = prof.location.at(id - 1);
        EXPECT_EQ(loc.mapping_id, 1u);
        names.push_back(prof.string_table.at(prof.function.at(loc.line.at(0).function_id - 1).name));
      }
      stacks[inline_frames].push_back(names);
    }
    // The charged total is cycle - 2: the entering jal runs before any frame exists, and the last
    // addi is never charged. With N words in main, cycle ends at N + 1 and N - 1 cycles are
    // charged.
    EXPECT_EQ(totals[inline_frames], int64_t(cycle - 2)) << inline_frames;
  }
  // Without inline frames, every sample has the single location main.
  for (const auto& s : stacks[false]) EXPECT_EQ(s, std::vector<std::string>{"main"});
  const auto& on = stacks[true];
  // Locations run innermost first, so a sample inside fx_mix reads fx_mix, fx_mix_pair, main.
  EXPECT_NE(std::find(on.begin(), on.end(), std::vector<std::string>{"fx_mix", "fx_mix_pair", "main"}), on.end());
  EXPECT_NE(std::find(on.begin(), on.end(), std::vector<std::string>{"fx_mix_pair", "main"}), on.end());
}

// ---- hand-built images

TEST(ProfilerElf, NoSymbolsAndNoDebuggingInformation) {
  // Two segments and no symbols are given. The expected mapping covers only the first segment,
  // ending at 0x00200800 + 0x300 = 0x00200B00 with file offset 0x1000.
  const auto elf = build_test_elf({{0x00200800, 0x1000, 0x100, 0x300}, {0x00300000, 0x2000, 0x10, 0x10}}, std::nullopt);
  for (bool inline_frames : {false, true}) {
    Result<std::shared_ptr<Profiler>> p = Profiler::create(elf, {inline_frames});
    ASSERT_TRUE(p.ok()) << p.error().to_string();
    const Profiler& prof = **p;
    EXPECT_TRUE(prof.function_table().empty());
    EXPECT_TRUE(prof.inline_frame_table().origin_frames.empty());
    EXPECT_TRUE(prof.inline_frame_table().scopes_by_start.empty());
    EXPECT_EQ(prof.profile().string_table, (std::vector<std::string>{"", "cycles", "count", "unknown"}));
    EXPECT_EQ(prof.profile().mapping,
              (std::vector<PprofMapping>{{1, 0x00200800, 0x00200B00, 0x1000, 3, 0, true, false, true, true}}));
  }
}

TEST(ProfilerElf, FunctionTableRules) {
  // The expected table shows the rules. Of two symbols at one address, the later name stays. The
  // object and untyped symbols are dropped, while the empty and offset-0 names stay as "". The
  // mangled names at 0x400 and 0x600 are demangled, _ZN3foo3barEv is kept as written, and address
  // 0 is kept.
  const auto elf = build_test_elf(
      {}, std::vector<TestSymbol>{
              {"first", 0x100},
              {"second", 0x100},
              {"data", 0x200, 1},   // STT_OBJECT
              {"label", 0x204, 0},  // STT_NOTYPE
              {"", 0x300},
              {"unnamed", 0x304, 2, 0},
              {"_ZN3app4main17h0123456789abcdefE", 0x400},
              {"main", 0x500},
              {"_RNvCs15kBYyAo9fc_7mycrate7example", 0x600},
              {"_ZN3foo3barEv", 0x700},
              {"at_zero", 0},
          });
  Result<std::shared_ptr<Profiler>> p = Profiler::create(elf, {});
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  const FunctionTable want = {
      {0x100, "second"},
      {0x300, ""},
      {0x304, ""},
      {0x400, "app::main::h0123456789abcdef"},
      {0x500, "main"},
      {0x600, "mycrate[ca63f166dbe9294]::example"},
      {0x700, "_ZN3foo3barEv"},
      {0, "at_zero"},
  };
  EXPECT_EQ((*p)->function_table(), want);
  // No segments were given, so there is no mapping.
  EXPECT_TRUE((*p)->profile().mapping.empty());
  // Without debugging information the table names the frames.
  EXPECT_EQ((*p)->lookup_frame(FunctionFrame{0x400}), (Frame{"app::main", "unknown", 0}));
}

TEST(ProfilerElf, ConstructionFailures) {
  // The first 40 bytes of a real image, shorter than a full ELF header. This case is used only
  // when the fixture exists.
  std::vector<uint8_t> truncated;
  if (kHaveFixture) {
    truncated = read_file(kFixtureDir + "/fixture-dwarf5.elf");
    truncated.resize(40);
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> elf;
  };
  const Case cases[] = {
      {"not an ELF image", {'h', 'e', 'l', 'l', 'o'}},
      {"an empty input", {}},
      {"a function name that is not UTF-8", build_test_elf({}, std::vector<TestSymbol>{{"ok", 4}, {"bad\xFF", 8}})},
      {"a name offset outside the string table", build_test_elf({}, std::vector<TestSymbol>{{"f", 4, 2, 5000}})},
  };
  // Each case must make create fail instead of returning a profiler.
  for (const Case& c : cases) EXPECT_FALSE(Profiler::create(c.elf, {}).ok()) << c.what;
  if (!truncated.empty()) { EXPECT_FALSE(Profiler::create(truncated, {}).ok()) << "a truncated ELF"; }
  // A non-UTF-8 name of a symbol that is not a function is never read.
  EXPECT_TRUE(Profiler::create(build_test_elf({}, std::vector<TestSymbol>{{"bad\xFF", 8, 1}}), {}).ok());
}

}  // namespace
}  // namespace ornix::profiler
