// The profile of the built-in guest, written by `ornix` under "local" and by `oxvm` under
// "ipc": its functions name the user program's source files with real lines, and the functions
// the compiler inlined are frames of their own exactly when inline frames are switched on.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxvm/tests/server_test_support.h"

namespace ornix {
namespace {

// What the checks read of a profile: every function's name and file, and the (function id,
// line) of every line of every location.
struct DecodedProfile {
  std::map<uint64_t, std::pair<std::string, std::string>> functions;  // id -> (name, file)
  std::vector<std::pair<uint64_t, int64_t>> lines;
  // The file of the function of this name; none when the profile has no such function.
  std::optional<std::string> file_of(const std::string& name) const {
    for (const auto& [id, f] : functions)
      if (f.first == name) return f.second;
    return std::nullopt;
  }
};

// protoc's text form of the profile, decoded against the profiler's test schema.
std::string protoc_text(const std::string& file, std::string& error) {
#ifdef ORNIX_PROTOC
  const std::string schema_dir = ORNIX_PPROF_SCHEMA_DIR;
  const std::string cmd = std::string(ORNIX_PROTOC) + " --decode=ornix.pprof_test.Profile -I " + schema_dir +
                          " pprof_profile.proto < " + file + " 2>&1";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) {
    error = "popen failed";
    return {};
  }
  std::string text;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  if (::pclose(pipe) != 0) error = "protoc failed: " + text;
  return text;
#else
  (void)file;
  error = "no protoc";
  return {};
#endif
}

// Reads the string table, the functions and the locations' lines from protoc's text form.
DecodedProfile parse_profile(const std::string& text) {
  std::vector<std::string> strings;
  struct RawFunction {
    uint64_t id = 0;
    int64_t name = 0, file = 0;
  };
  std::vector<RawFunction> raw_functions;
  DecodedProfile p;
  std::istringstream in(text);
  std::string block, line;
  auto value = [&](const std::string& prefix) -> std::optional<std::string> {
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    return line.substr(prefix.size());
  };
  while (std::getline(in, line)) {
    if (line == "function {" || line == "location {") {
      block = line.substr(0, line.size() - 2);
      if (block == "function") raw_functions.emplace_back();
    } else if (line == "}") {
      block.clear();
    } else if (auto s = value("string_table: ")) {
      strings.push_back(s->size() >= 2 ? s->substr(1, s->size() - 2) : *s);
    } else if (block == "function") {
      if (auto v = value("  id: ")) raw_functions.back().id = std::stoull(*v);
      if (auto v = value("  name: ")) raw_functions.back().name = std::stoll(*v);
      if (auto v = value("  filename: ")) raw_functions.back().file = std::stoll(*v);
    } else if (block == "location") {
      if (line == "  line {") p.lines.emplace_back(0, 0);
      if (auto v = value("    function_id: ")) p.lines.back().first = std::stoull(*v);
      if (auto v = value("    line: ")) p.lines.back().second = std::stoll(*v);
    }
  }
  auto string_at = [&](int64_t i) { return i >= 0 && size_t(i) < strings.size() ? strings[size_t(i)] : "?"; };
  for (const RawFunction& f : raw_functions) p.functions[f.id] = {string_at(f.name), string_at(f.file)};
  return p;
}

TEST(GuestProfile, NamesSourceFilesAndLinesAndInlinedFunctionsWhenSwitchedOn) {
#ifndef ORNIX_PROTOC
  GTEST_SKIP() << "protoc not found";
#endif
  struct Case {
    const char* kind;
    bool inline_frames;
  };
  const Case cases[] = {{"local", false}, {"local", true}, {"ipc", false}, {"ipc", true}};
  // Functions the compiler inlined, with the file of the call site that a frame of theirs
  // names; none of them has a copy of its own that the guest calls.
  const std::vector<std::pair<std::string, std::string>> inlined = {
      {"sys_read", "guest/user/main.c"},
      {"flush_full_blocks", "guest/user/sha256.c"},
      {"sha256_stream_push", "guest/user/sha256.c"},
  };
  const auto dir = temp_dir();
  for (const Case& c : cases) {
    const std::string name = std::string(c.kind) + (c.inline_frames ? "-inline" : "");
    SCOPED_TRACE(name);
    const std::string profile = dir->path() + "/" + name + ".pprof";
    const std::string errors = dir->path() + "/" + name + ".stderr";
    const pid_t job = start_job({ORNIX_HOST},
                                {std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM, std::string("ORNIX_PROVER=") + c.kind,
                                 "ORNIX_DEV_MODE=1", "ORNIX_PPROF_OUT=" + profile,
                                 std::string("ORNIX_PPROF_ENABLE_INLINE_FUNCTIONS=") + (c.inline_frames ? "1" : "0"),
                                 "PATH=/usr/bin:/bin"},
                                {}, errors);
    ASSERT_GT(job, 0);
    ASSERT_EQ(exit_status_of(job), 0) << file_text(errors);
    std::string error;
    const std::string text = protoc_text(profile, error);
    ASSERT_TRUE(error.empty()) << error;
    const DecodedProfile p = parse_profile(text);
    ASSERT_FALSE(p.lines.empty());

    // Every frame but the paging ones names a source file of the user program, by its path in
    // the repository, and a line in it.
    std::string unplaced;
    for (const auto& [function_id, line] : p.lines) {
      ASSERT_TRUE(p.functions.contains(function_id)) << function_id;
      const auto& [fn, file] = p.functions.at(function_id);
      if (fn == "[PageIn]" || fn == "[PageOut]") continue;
      if (file.rfind("guest/user/", 0) != 0 || line <= 0) unplaced += " " + fn + "@" + file + ":" + std::to_string(line);
    }
    EXPECT_TRUE(unplaced.empty()) << "frames without a source line:" << unplaced;
    EXPECT_EQ(p.file_of("main"), "guest/user/main.c");
    EXPECT_EQ(p.file_of("sha256_stream_push_word_bytes"), "guest/user/sha256.c");
    for (const auto& [fn, file] : inlined)
      EXPECT_EQ(p.file_of(fn), c.inline_frames ? std::optional<std::string>(file) : std::nullopt) << fn;
  }
}

}  // namespace
}  // namespace ornix
