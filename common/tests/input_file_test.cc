#include "common/input_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ornix {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ornix-input-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

// A file is read to its end, not to the size it reports: regular files report their length,
// files of /proc and /sys report 0 or 4096 whatever they hold.
TEST_F(ReadWholeFile, ReadsToTheEndWithinTheLimit) {
  std::ofstream(dir_ + "/abc") << "abc";
  std::ofstream(dir_ + "/empty");
  struct Case {
    std::string name;
    std::string path;
    uint64_t limit;
    std::optional<std::string> error;  // none: the content as std::ifstream reads it
  };
  const Case cases[] = {
      {"regular", dir_ + "/abc", 100, {}},
      {"regular at the limit", dir_ + "/abc", 3, {}},
      {"empty", dir_ + "/empty", 0, {}},
      {"regular past the limit", dir_ + "/abc", 2, "the file holds more than 2 bytes"},
      // Reports 0 bytes.
      {"/proc file", "/proc/version", 1 << 20, {}},
      // Reports 0 bytes and holds more than 16: found while reading.
      {"/proc file past the limit", "/proc/version", 16, "the file holds more than 16 bytes"},
      // Reports 4096 bytes (where the system has it).
      {"/sys file", "/sys/kernel/mm/transparent_hugepage/enabled", 1 << 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!fs::exists(c.path)) continue;
    const auto got = read_whole_file(c.path, c.limit);
    if (c.error) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().to_string(), *c.error);
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    const std::string want = slurp(c.path);
    if (c.path.starts_with("/proc") || c.path.starts_with("/sys")) {
      EXPECT_FALSE(want.empty());
    }
    EXPECT_EQ(std::string(got->begin(), got->end()), want);
  }
}

// Content much longer than the size reported and than the first buffer: another process's
// environment under /proc, which reports 0 bytes.
TEST_F(ReadWholeFile, LongContentOfAFileThatReportsNoSize) {
  std::string var = "ORNIX_LONG=" + std::string(100000, 'x');
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  char* envp[] = {var.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, envp), 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  // The spawn returns while the exec may still be setting up the new program's stack, whose
  // environment the file shows: wait (bounded) until it shows one.
  const std::string environ_path = "/proc/" + std::to_string(pid) + "/environ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (slurp(environ_path).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(slurp(environ_path).size(), var.size() + 1);

  const auto got = read_whole_file(environ_path, 1 << 20);
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  // Compared as a whole but not printed: a hundred thousand letters help no one.
  EXPECT_TRUE(std::string(got->begin(), got->end()) == var + std::string(1, '\0')) << got->size() << " bytes read";
  const auto limited = read_whole_file(environ_path, 50000);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().to_string(), "the file holds more than 50000 bytes");
}

}  // namespace
}  // namespace ornix
