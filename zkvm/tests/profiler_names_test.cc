// Names and paths of the profiler: lossy UTF-8, demangling by source language, and the
// source paths of a line program's file table.
#include <gtest/gtest.h>

#include "zkvm/host/server/exec/profiler/line_files.h"
#include "zkvm/host/server/exec/profiler/text.h"

namespace ornix::profiler {
namespace {

TEST(ProfilerNames, LossyUtf8) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                   // a truncated sequence is replaced once
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},  // the euro sign
      {"\xED\xA0\x80", r + r + r},       // an encoded surrogate: three maximal subparts
      {"\xC0\xAF", r + r},               // an overlong form
      {"\xF4\x90\x80\x80", r + r + r + r},
  };
  // The streamed input names the failing case, since its bytes may not print readably.
  for (const auto& [in, want] : cases) EXPECT_EQ(utf8_lossy(in), want) << in;
}

// The language is an optional 16-bit code. kLangGuestToolchain demangles the legacy and v0 symbols
// to paths without the hash, but leaves the C++ symbol untouched. 0x04 and 0x21 demangle that
// symbol with its parameter list. 0x1a keeps the legacy hash. With no language each scheme is
// tried, and an unmangled name comes back unchanged.
TEST(ProfilerNames, DemanglingBySourceLanguage) {
  const std::string legacy = "_ZN3foo3bar17h0123456789abcdefE";
  const std::string v0 = "_RNvCs15kBYyAo9fc_7mycrate7example";
  const std::string cpp = "_ZN3foo3barEv";
  struct Case {
    std::string name;
    std::optional<uint16_t> language;
    std::string want;
  };
  const Case cases[] = {
      {legacy, kLangGuestToolchain, "foo::bar"},
      {v0, kLangGuestToolchain, "mycrate::example"},
      {cpp, kLangGuestToolchain, cpp},
      {cpp, 0x04, "foo::bar()"},
      {cpp, 0x21, "foo::bar()"},
      {legacy, 0x1a, "foo::bar::h0123456789abcdef"},
      {cpp, 0x0c, cpp},  // C99: no demangling
      {legacy, std::nullopt, "foo::bar"},
      {cpp, std::nullopt, "foo::bar()"},
      {"main", std::nullopt, "main"},
  };
  for (const Case& c : cases) EXPECT_EQ(demangle_for_language(c.name, c.language), c.want) << c.name;
  // demangle_symbol_full keeps what the language-based form drops (the legacy hash, the v0 crate's
  // bracketed part). It returns nullopt, not the input, for a plain name.
  EXPECT_EQ(demangle_symbol_full(legacy), "foo::bar::h0123456789abcdef");
  EXPECT_EQ(demangle_symbol_full(v0), "mycrate[ca63f166dbe9294]::example");
  EXPECT_EQ(demangle_symbol_full("main"), std::nullopt);
}

// In version 5, file and directory indices point straight into the lists. In version 4, file 0 is
// the primary entry and file n is files[n-1]. Directory 0 there is comp_dir and directory n is
// directories[n-1], so lib.c's directory 1 is "src".
TEST(ProfilerNames, LineProgramPaths) {
  LineFileTable v5;
  v5.version = 5;
  v5.directories = {"/work", "src", "/usr/include"};
  v5.files = {{"main.c", 0}, {"lib.c", 1}, {"stdio.h", 2}, {"x.c", 7}};
  LineFileTable v4;
  v4.version = 4;
  v4.directories = {"src"};
  v4.files = {{"lib.c", 1}, {"/abs/y.c", 0}};
  v4.primary = LineFileEntry{"main.c", 0};
  LineFileTable v4_nameless = v4;
  v4_nameless.primary.reset();
  const std::optional<std::string> work = "/work";
  struct Case {
    const LineFileTable& table;
    std::optional<std::string> comp_dir;
    uint64_t index;
    std::string want;  // or the error's message
    bool ok;
  };
  // A relative name is joined onto its directory and then onto comp_dir, while an absolute
  // directory or name stops the join. x.c names directory 7 of 3, and index 4 lies past four
  // files. A trailing slash on comp_dir adds no second slash, and without comp_dir the path stays
  // relative.
  const Case cases[] = {
      {v5, work, 0, "/work/main.c", true},
      {v5, work, 1, "/work/src/lib.c", true},
      {v5, work, 2, "/usr/include/stdio.h", true},
      {v5, std::nullopt, 1, "src/lib.c", true},
      {v5, work, 3, "file directory missing", false},
      {v5, work, 4, "file index 4 missing", false},
      {v4, work, 0, "/work/main.c", true},
      {v4, work, 1, "/work/src/lib.c", true},
      {v4, work, 2, "/abs/y.c", true},
      {v4, std::string("/work/"), 1, "/work/src/lib.c", true},
      {v4, work, 3, "file index 3 missing", false},
      {v4_nameless, work, 0, "file index 0 missing", false},
  };
  for (const Case& c : cases) {
    Result<std::string> got = line_file_path(c.table, c.comp_dir, c.index);
    // When ok differs, the expected text is printed as the message. On failure it is compared with
    // the error's message instead of a path.
    ASSERT_EQ(got.ok(), c.ok) << c.want;
    EXPECT_EQ(got.ok() ? *got : got.error().message(), c.want);
  }
}

}  // namespace
}  // namespace ornix::profiler
