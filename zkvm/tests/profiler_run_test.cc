// A profiled run of the built-in guest: the executor writes a pprof file that protoc decodes,
// whose samples hold every cycle of the run from the guest's first call on.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "binfmt/program_binary.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/profiler/profiler.h"
#include "zkvm/host/server/exec/zkvm_executor.h"

namespace ornix {
namespace {

// Records the instruction starts and paging events of a run.
class Recorder final : public rv32im::TraceCallback {
 public:
  // Sorts events by kind. A paging event is keyed by how many instruction starts came before it,
  // so the test can tell whether it fell after the first start at main. Other kinds are ignored
  // and never fail the run.
  Status on_trace_event(const rv32im::TraceEvent& e) override {
    if (auto* i = std::get_if<rv32im::InstructionStart>(&e)) starts.push_back(*i);
    else if (auto* in = std::get_if<rv32im::PageIn>(&e)) paging.push_back({starts.size(), in->cycles});
    else if (auto* out = std::get_if<rv32im::PageOut>(&e)) paging.push_back({starts.size(), out->cycles});
    return {};
  }
  std::vector<rv32im::InstructionStart> starts;
  std::vector<std::pair<size_t, uint64_t>> paging;  // (instruction starts seen before it, cycles)
};

// ok is true only when protoc exited with status 0. text holds its stdout and stderr together, so
// a failure's output can be printed.
struct Decoded {
  bool ok = false;
  std::string text;
};

// Runs protoc over the file: with the schema, or raw.
Decoded protoc_decode(const std::string& file, bool raw) {
#ifdef ORNIX_PROTOC
  // ORNIX_PROTOC and ORNIX_PROFILER_SCHEMA are compile-time paths. protoc gets the schema's
  // directory through -I and its file name as the import, and the profile arrives on stdin.
  const std::filesystem::path schema(ORNIX_PROFILER_SCHEMA);
  const std::string cmd = std::string(ORNIX_PROTOC) +
                          (raw ? " --decode_raw"
                               : " --decode=ornix.pprof_test.Profile -I " + schema.parent_path().string() + " " +
                                     schema.filename().string()) +
                          " < " + file + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  // A failed popen yields ok false with no text.
  if (!pipe) return {};
  Decoded d;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) d.text.append(buf, n);
  // pclose returns the command's status, so a decode error shows as ok false even when text was
  // read.
  d.ok = pclose(pipe) == 0;
  return d;
#else
  // Without protoc every decode reports failure.
  return {};
#endif
}

// The values of `field` inside the top-level blocks named `block` of protoc's text output.
std::vector<std::string> block_values(const std::string& text, const std::string& block, const std::string& field) {
  // Tracks one level only: a block opens on a line equal to "block {" and closes on the first bare
  // "}", so only lines indented by exactly two spaces are read. The offset field.size()+4 skips
  // those spaces and ": ", so "  value: 42" gives "42".
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == block + " {") inside = true;
    else if (line == "}") inside = false;
    else if (inside && line.rfind("  " + field + ": ", 0) == 0) out.push_back(line.substr(field.size() + 4));
  }
  return out;
}
// Only unindented lines match, so fields of nested blocks are skipped. The value keeps protoc's
// quoting: string_table: "main" gives "\"main\"".
std::vector<std::string> top_values(const std::string& text, const std::string& field) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ": ", 0) == 0) out.push_back(line.substr(field.size() + 2));
  return out;
}

// Deterministic bytes wrapping mod 256: i=0 gives 7, i=1 gives 138, i=2 gives 13 (269 mod 256).
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + 7);
  return v;
}

// The env holds the input followed by its SHA-256 digest. good_digest false flips the low bit of
// the digest's first byte, which makes the guest fail in the failed-run test. EXPECT is used
// because ASSERT cannot appear in a function that returns a value.
ExecutorEnv guest_env(const std::vector<uint8_t>& input, bool good_digest) {
  std::array<uint8_t, 32> d;
  SHA256(input.data(), input.size(), d.data());
  if (!good_digest) d[0] ^= 1;
  ExecutorEnvBuilder b;
  EXPECT_TRUE(b.write(input).ok());
  EXPECT_TRUE(b.write(d).ok());
  Result<ExecutorEnv> env = b.build();
  EXPECT_TRUE(env.ok());
  return std::move(env).value();
}

class ProfilerRun : public ::testing::Test {
 protected:
  // Each test gets a fresh directory under /tmp, removed with its contents in TearDown, so profile
  // files never carry over between tests.
  void SetUp() override {
    char tmpl[] = "/tmp/ornix-profile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ProfilerRun, BuiltInGuestProfileDecodesAndHoldsTheRunsCycles) {
  const std::string path = dir_ + "/guest.pb";
  ExecutorEnv env = guest_env(pattern(3000), true);
  env.pprof_out = path;
  auto recorder = std::make_shared<Recorder>();
  env.trace.push_back(recorder);
  Result<std::unique_ptr<ZkvmExecutor>> x = ZkvmExecutor::create(std::move(env), builtin_guest_program());
  ASSERT_TRUE(x.ok()) << x.error().to_string();
  Result<Session> session = (*x)->run_dev();
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  ASSERT_TRUE(std::filesystem::exists(path));

  // What the profile must hold: every cycle from the first instruction of main (the guest's
  // first call, which never returns) to the last instruction start, and the paging after it.
  const ProgramBinary binary = ProgramBinary::decode(builtin_guest_program()).value();
  // The profiler is built on the guest ELF only to read its function table and find main's
  // address.
  auto p = profiler::Profiler::create(binary.user_elf, {});
  ASSERT_TRUE(p.ok());
  uint64_t main_entry = 0;
  for (const auto& [addr, name] : (*p)->function_table())
    if (name == "main") main_entry = addr;
  ASSERT_NE(main_entry, 0u);
  const auto& starts = recorder->starts;
  // first becomes the index of the first instruction start at main's entry.
  size_t first = 0;
  while (first < starts.size() && starts[first].pc != main_entry) ++first;
  ASSERT_LT(first, starts.size());
  // Cycles from that first start at main to the last start. Paging events recorded once
  // starts[first] was seen are added on top.
  uint64_t expected = starts.back().cycle - starts[first].cycle;
  for (auto [seen, cycles] : recorder->paging)
    if (seen > first) expected += cycles;
  // The profile must cover most but not all of the session's user and paging cycles: at most their
  // sum and above 90%. For 1,000,000 session cycles that means more than 900,000.
  EXPECT_LE(expected, session->user_cycles + session->paging_cycles);
  EXPECT_GT(expected, (session->user_cycles + session->paging_cycles) * 9 / 10);

#ifndef ORNIX_PROTOC
  GTEST_SKIP() << "protoc not found";
#else
  // The raw decode checks that the file is well-formed protobuf without needing the schema.
  const Decoded raw = protoc_decode(path, true);
  EXPECT_TRUE(raw.ok) << raw.text;
  const Decoded d = protoc_decode(path, false);
  ASSERT_TRUE(d.ok) << d.text;
  uint64_t total = 0;
  // Every sample's value is summed, and the sum must equal expected exactly.
  for (const std::string& v : block_values(d.text, "sample", "value")) total += std::stoull(v);
  EXPECT_EQ(total, expected);
  const std::vector<std::string> strings = top_values(d.text, "string_table");
  // Asserting four entries first keeps begin()+4 in range.
  ASSERT_GE(strings.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(strings.begin(), strings.begin() + 4),
            (std::vector<std::string>{"\"\"", "\"cycles\"", "\"count\"", "\"unknown\""}));
  for (const char* name : {"\"main\"", "\"[PageIn]\"", "\"[PageOut]\""})
    EXPECT_NE(std::find(strings.begin(), strings.end(), name), strings.end()) << name;
  // type and unit are indices into the string table, so 1 and 2 are "cycles" and "count" as
  // checked above.
  EXPECT_EQ(block_values(d.text, "sample_type", "type"), std::vector<std::string>{"1"});
  EXPECT_EQ(block_values(d.text, "sample_type", "unit"), std::vector<std::string>{"2"});
#endif
}

// Each env keeps the ORNIX_PPROF_OUT value set before its guest_env call, even after the variable
// is changed or unset.
TEST_F(ProfilerRun, ProfilePathFromTheEnvironmentAndNoProfileOfAFailedRun) {
  const std::string good = dir_ + "/good.pb";
  const std::string bad = dir_ + "/bad.pb";
  ASSERT_EQ(setenv("ORNIX_PPROF_OUT", good.c_str(), 1), 0);
  ExecutorEnv env = guest_env(pattern(40), true);
  ASSERT_EQ(setenv("ORNIX_PPROF_OUT", bad.c_str(), 1), 0);
  ExecutorEnv broken = guest_env(pattern(40), false);
  unsetenv("ORNIX_PPROF_OUT");
  ASSERT_EQ(env.pprof_out, good);

  auto x = ZkvmExecutor::create(std::move(env), builtin_guest_program());
  ASSERT_TRUE(x.ok()) << x.error().to_string();
  ASSERT_TRUE((*x)->run_dev().ok());
  EXPECT_TRUE(std::filesystem::file_size(good) > 0);

  auto y = ZkvmExecutor::create(std::move(broken), builtin_guest_program());
  ASSERT_TRUE(y.ok()) << y.error().to_string();
  EXPECT_FALSE((*y)->run_dev().ok());  // the guest panics: a broken seal
  // A failed run writes no profile, not even an empty file.
  EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(ProfilerRun, AnUnwritablePathFailsTheRunAfterTheGuestEnds) {
  ExecutorEnv env = guest_env(pattern(40), true);
  // The directory "missing" does not exist, so the profile cannot be written. The run reports
  // failure and leaves dir_ empty.
  env.pprof_out = dir_ + "/missing/guest.pb";
  auto x = ZkvmExecutor::create(std::move(env), builtin_guest_program());
  ASSERT_TRUE(x.ok()) << x.error().to_string();
  Result<Session> s = (*x)->run_dev();
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace ornix
