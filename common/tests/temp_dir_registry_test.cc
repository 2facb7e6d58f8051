#include "common/temp_dir_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/fatal.h"

namespace ornix {
namespace {

namespace fs = std::filesystem;

// Death-test children start with the default action of the three signals, also where the
// test runs with them ignored (as a background job may); a handler already installed stays.
void default_action_where_ignored() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN)
      ::signal(sig, SIG_DFL);
  }
}

// A directory holding two files and an empty subdirectory, as a registered one would.
class TempDirRegistryDeathTest : public ::testing::Test {
 protected:
  std::string make_dir() {
    char tmpl[] = "/tmp/ornix-registry-XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    std::ofstream(std::string(tmpl) + "/0.bytes") << "segment";
    std::ofstream(std::string(tmpl) + "/1.bytes") << "segment";
    fs::create_directory(std::string(tmpl) + "/sub");
    made_.push_back(tmpl);
    return tmpl;
  }
  void TearDown() override {
    for (const std::string& d : made_) fs::remove_all(d);
  }
  std::vector<std::string> made_;
};

// Every way out that skips the directory's owner removes the directory.
TEST_F(TempDirRegistryDeathTest, EndingsThatSkipTheOwnerRemoveTheDirectory) {
  struct Case {
    const char* name;
    void (*end)();
    std::function<bool(int)> ended;
  };
  const Case cases[] = {
      {"SIGINT", [] { ::raise(SIGINT); }, ::testing::KilledBySignal(SIGINT)},
      {"SIGTERM", [] { ::raise(SIGTERM); }, ::testing::KilledBySignal(SIGTERM)},
      {"SIGHUP", [] { ::raise(SIGHUP); }, ::testing::KilledBySignal(SIGHUP)},
      {"exit", [] { std::exit(3); }, ::testing::ExitedWithCode(3)},
      {"fatal", [] { fatal("stop"); }, ::testing::ExitedWithCode(101)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = make_dir();
    EXPECT_EXIT(
        {
          default_action_where_ignored();
          new TempDirRegistration(dir);  // never released: its owner does not get to run
          c.end();
          ::_exit(0);
        },
        c.ended, "");
    EXPECT_FALSE(fs::exists(dir));
  }
}

// What is not the process's to remove stays: a directory whose registration has ended, one
// registered by the parent of a forked child, and any when the signal is ignored.
TEST_F(TempDirRegistryDeathTest, WhatIsNotTheProcesssToRemoveStays) {
  const std::string parents = make_dir();
  const std::string released = make_dir();
  const TempDirRegistration registration(parents);
  { const TempDirRegistration ended(released); }
  EXPECT_EXIT(
      {
        clean_up_at_process_end();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(parents + "/0.bytes"));
  clean_up_at_process_end();  // the parent's own directory does go
  EXPECT_FALSE(fs::exists(parents));
  EXPECT_TRUE(fs::exists(released + "/0.bytes"));

  const std::string ignored = make_dir();
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        new TempDirRegistration(ignored);
        ::raise(SIGHUP);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(ignored + "/0.bytes"));
}

}  // namespace
}  // namespace ornix
