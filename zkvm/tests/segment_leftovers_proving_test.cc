// What a session's segment files leave behind in $TMPDIR when the process that proves them
// ends: nothing after a terminating signal or an exit() that skips the session's owner, and no
// file after kill -9 (the files have no names; only the empty directory can stay).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace ornix {
namespace {

namespace fs = std::filesystem;

// The child prover with TMPDIR set to a fresh directory, its standard output on a pipe, and the
// default action for the signals sent to it.
class ProvingChild {
 public:
  explicit ProvingChild(std::vector<std::string> args) {
    char tmpl[] = "/tmp/ornix-leftovers-XXXXXX";
    EXPECT_NE(::mkdtemp(tmpl), nullptr);
    tmpdir_ = tmpl;
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> env_s = {"TMPDIR=" + tmpdir_};
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) env_s.push_back(*e);
    args.insert(args.begin(), ORNIX_SESSION_PROVING_CHILD);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
  }
  ~ProvingChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (out_ != nullptr) std::fclose(out_);
    fs::remove_all(tmpdir_);
  }
  // Reads lines until one equals `line`; false at the end of the output.
  bool wait_for_line(const std::string& line) {
    char buf[256];
    while (out_ != nullptr && std::fgets(buf, sizeof buf, out_) != nullptr)
      if (std::string(buf) == line + "\n") return true;
    return false;
  }
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }
  pid_t pid() const { return pid_; }
  // Every entry under the child's TMPDIR, directories and what they hold.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tmpdir_)) out.push_back(e.path().string());
    return out;
  }
  std::vector<std::string> leftover_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tmpdir_))
      if (!e.is_directory()) out.push_back(e.path().string());
    return out;
  }

 private:
  std::string tmpdir_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  FILE* out_ = nullptr;
};

using Strings = std::vector<std::string>;

// 27 bytes at po2 13 make thousands of small segments: the signal comes while the second
// segment is being proved and the next one preflighted, with most files still unread.
TEST(SegmentLeftovers, SignalDuringProvingLeavesNothing) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    ProvingChild child({"27", "13"});
    ASSERT_TRUE(child.wait_for_line("proving 1"));
    ASSERT_EQ(::kill(child.pid(), sig), 0);
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    if (sig == SIGKILL) {
      EXPECT_EQ(child.leftover_files(), Strings{});
    } else {
      EXPECT_EQ(child.leftovers(), Strings{});
    }
  }
}

// A session that is never released (as a static one is not) goes with exit().
TEST(SegmentLeftovers, SessionKeptUntilExitLeavesNothing) {
  ProvingChild child({"27", "13", "--leak"});
  const int status = child.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(child.leftovers(), Strings{});
}

}  // namespace
}  // namespace ornix
