// The keeper that a started child runs under: a small program of its own, whatever the size of
// the process that starts it; the child gets the signal dispositions and mask its starter was
// started with; a file that is not a program is never run by a shell; a stop during the
// teardown leaves nothing running; and nothing below the keeper outlives it unreaped.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxvm/tests/server_test_support.h"
#include "zkvm/host/api/child_process.h"
#include "zkvm/host/api/process_table.h"
#include "zkvm/host/api/server_version.h"
#include "zkvm/host/keeper/raw_disposition.h"
#include "zkvm/tests/stopped_job.h"

namespace ornix {
namespace {

constexpr uint64_t kMiB = 1 << 20;

// A field of /proc/<pid>/status ("RssAnon", "SigIgn", ...), as its text.
std::string status_field(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) {
      const size_t start = line.find_first_not_of(" \t", name.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  return "";
}

uint64_t anonymous_bytes(pid_t pid) { return 1024 * std::stoull("0" + status_field(pid, "RssAnon")); }

pid_t parent_of(pid_t pid) {
  for (const ProcessEntry& p : process_table())
    if (p.pid == pid) return p.parent;
  return 0;
}

// A starter that has touched a lot of memory: its child's keeper holds little of its own, as
// it is a program of its own and not a copy of the starter.
TEST(ChildKeeper, HoldsLittleMemoryWhateverTheSizeOfItsStarter) {
  constexpr size_t kTouched = 256 * kMiB;
  std::vector<char> big(kTouched);
  std::memset(big.data(), 1, big.size());
  ASSERT_GT(anonymous_bytes(::getpid()), kTouched);
  auto child = ChildProcess::spawn("sleep", {"30"});
  ASSERT_TRUE(child.ok()) << child.error().to_string();
  const pid_t keeper = parent_of(child->pid());
  ASSERT_GT(keeper, 0);
  ASSERT_NE(keeper, ::getpid());
  EXPECT_LT(anonymous_bytes(keeper), 8 * kMiB) << "the keeper holds a copy of its starter";
  big[kTouched / 2] = 2;  // keep the memory touched until here
  child->terminate();
}

// A file that the system refuses as a program, found by path or through PATH, fails with the
// exec-format error, and nothing in it is executed.
TEST(ChildKeeper, AFileThatIsNotAProgramIsNotRunByTheShell) {
  const auto dir = temp_dir();
  const std::string marker = dir->path() + "/ran";
  const std::string commands = "touch '" + marker + "'\necho 'oxvm 3.0.6'\n";
  const struct {
    const char* name;
    std::string bytes;
    bool by_path_lookup;
  } cases[] = {
      {"corrupt-elf", std::string("\x7f" "ELF\x01\x01\x01", 7) + std::string(57, '\0') + commands, false},
      {"text-without-interpreter", commands, false},
      {"text-found-in-path", commands, true},
  };
  ScopedEnv path("PATH", (dir->path() + ":/usr/bin:/bin").c_str());
  for (const auto& c : cases) {
    std::remove(marker.c_str());
    const std::string file = dir->path() + "/" + c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
    const std::string program = c.by_path_lookup ? c.name : file;
    const Status st = check_server_version(program);
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.error().to_string(), "\"" + program +
                                          "\" is not a program this system can execute (it is not run through a "
                                          "shell): Exec format error (os error 8)")
        << c.name;
    EXPECT_NE(::access(marker.c_str(), F_OK), 0) << c.name << ": its commands ran";
  }
  EXPECT_TRUE(no_children_left());
}

// The job is stopped while its server is being ended (Ctrl-Z during the teardown, for longer
// than the grace, then `fg`): the keeper is not given up on, so what the server started that
// ignores SIGTERM is ended too, soon after the job goes on.
TEST(ChildKeeper, AStopDuringTheTeardownLeavesNothingBehind) {
  const auto dir = temp_dir();
  const std::string pid_file = dir->path() + "/sleep.pid";
  const std::string marker = dir->path() + "/tearing-down";
  const std::string server =
      write_script(*dir, "deaf_server",
                   "trap '' TERM\nsleep 30 & echo $! > '" + pid_file + ".tmp'; mv '" + pid_file + ".tmp' '" +
                       pid_file + "'\nwait");
  const auto stop = kChildTerminateGrace + std::chrono::milliseconds(3'500);
  const int status = exit_status_after_a_stop(
      [&] {
        auto child = ChildProcess::spawn(server, {});
        if (!child) return 90;
        for (int i = 0; i < 1000 && pid_in(pid_file) == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ofstream(marker) << "";
        child->terminate();
        return 0;
      },
      marker, std::chrono::duration_cast<std::chrono::milliseconds>(stop));
  EXPECT_EQ(status, 0);
  const pid_t sleeper = pid_in(pid_file);
  ASSERT_GT(sleeper, 0);
  const bool gone = process_gone(sleeper, std::chrono::milliseconds(3'500));
  EXPECT_TRUE(gone) << "the server's `sleep` runs on after its job ended";
  ::kill(sleeper, SIGKILL);
}

// Everything below the keeper is reaped before it exits: none of it is handed, dead, to the
// process above (here a subreaper, as init is for a real server). A server that ends at once
// with many processes it started is the case where they die while the keeper looks.
TEST(ChildKeeper, NothingBelowIsLeftUnreapedWhenTheKeeperEnds) {
  const auto dir = temp_dir();
  const std::string ready = dir->path() + "/ready";
  const std::string server = write_script(
      *dir, "server", "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do sleep 30 & done\ntouch '" + ready + "'\nwait");
  for (int round = 0; round < 5; ++round) {
    std::remove(ready.c_str());
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      ::prctl(PR_SET_CHILD_SUBREAPER, 1);
      int strays = 0;
      {
        auto child = ChildProcess::spawn(server, {});
        if (!child) ::_exit(90);
        for (int i = 0; i < 1000 && ::access(ready.c_str(), F_OK) != 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        child->terminate();
      }
      int st = 0;
      while (::waitpid(-1, &st, WNOHANG) > 0) ++strays;
      ::_exit(strays);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": processes handed up unreaped";
  }
}

// A server of an unprivileged user starts a helper that the user may not signal (as a server
// running `sudo` would), on a machine with some hundreds of processes: the teardown gives up on
// the helper after a few seconds, whatever the number of processes, and leaves it as it is.
TEST(ChildKeeper, WhatCannotBeEndedHoldsTheTeardownOnlyAFewSeconds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to install a set-user-id helper";
  constexpr uid_t kNobody = 65534;
  const auto dir = temp_dir();
  const std::string d = dir->path();
  ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
  const std::string helper = d + "/root_sleeper";
  {
    std::ifstream from(ORNIX_ROOT_SLEEPER, std::ios::binary);
    std::ofstream(helper, std::ios::binary) << from.rdbuf();
  }
  ASSERT_EQ(::chown(helper.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(helper.c_str(), 04755), 0);
  const std::string pid_file = d + "/helper.pid";
  const std::string server = write_script(*dir, "server", "'" + helper + "' '" + pid_file + "' &\nwait");

  // Processes that only wait, so that the process table is long; ended and reaped on every
  // way out of the test, as is the helper.
  struct Crowd {
    std::vector<pid_t> pids;
    std::string pid_file;
    ~Crowd() {
      for (const pid_t p : pids) ::kill(p, SIGKILL);
      for (const pid_t p : pids) ::waitpid(p, nullptr, 0);
      if (const pid_t stuck = pid_in(pid_file); stuck > 0) ::kill(stuck, SIGKILL);
    }
  } crowd{{}, pid_file};
  for (int i = 0; i < 400; ++i) {
    const pid_t p = ::fork();
    if (p == 0) {
      ::pause();
      ::_exit(0);
    }
    if (p > 0) crowd.pids.push_back(p);
  }

  // The holder, as that user, starts the server and ends it: its exit status is the teardown's
  // length in tenths of a second, or 250 and more for a failure.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(251);
    auto child = ChildProcess::spawn(server, {});
    if (!child) ::_exit(252);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_in(pid_file) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_in(pid_file) == 0) ::_exit(253);
    const auto start = std::chrono::steady_clock::now();
    child->terminate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::_exit(static_cast<int>(std::min(seconds * 10, 249.0)));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  if (code == 253) GTEST_SKIP() << "set-user-id programs do not run here (a nosuid file system)";
  ASSERT_LT(code, 250) << "the holder failed";
  const double limit = std::chrono::duration<double>(kChildTerminateGrace).count() + 5;
  EXPECT_LT(code / 10.0, limit) << "the teardown took " << code / 10.0 << " s";
}

// A set of signals as /proc/<pid>/status shows it.
std::string hex_set(const std::vector<int>& signals) {
  uint64_t bits = 0;
  for (const int sig : signals) bits |= uint64_t{1} << (sig - 1);
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
  return buf;
}


// Runs `ornix` with these arguments and environment as a job of its own, started with exactly
// `ignored` ignored and SIGUSR1 blocked.
pid_t start_job_ignoring(std::vector<std::string> args, std::vector<std::string> env, const std::vector<int>& ignored) {
  return start_job(std::move(args), std::move(env), [&] {
    // Through the system call, which reaches the C library's own signals 32 and 33 too.
    for (int sig = 1; sig <= 64; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) set_disposition(sig, SIG_DFL);
    for (const int sig : ignored) set_disposition(sig, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
  });
}


// `ornix` proving through a server as a job that ignores some signals (as `nohup` ignores
// SIGHUP, and a shell its background job's SIGINT and SIGQUIT; a wrapper may ignore any other)
// and blocks one. The server starts with exactly those ignored and blocked, SIGPIPE (which
// `ornix` ignores for itself) at its default; and the signal sent to the whole job, while the
// server runs, leaves the proof to finish with a receipt that verifies: nothing between `ornix`
// and the server is ended by it, nor stopped by a stop signal that the job ignores.
TEST(ServerSignals, ASignalTheJobIgnoresDoesNotEndItsServer) {
  const auto dir = temp_dir();
  const std::string d = dir->path();
  // A shell clears its signal mask as it starts, so the wrapper shows only what is ignored;
  // the stand-in shows both.
  const std::string wrapper = write_script(*dir, "server",
                                           "grep -E '^SigIgn:' /proc/$$/status > '" + d + "/ignored'\n"
                                           "if [ \"$1\" != --version ]; then\n"
                                           "  touch '" + d + "/started'\n"
                                           "  while [ ! -e '" + d + "/go' ]; do sleep 0.02; done\n"
                                           "fi\n"
                                           "exec '" ORNIX_OXVM "' \"$@\"");
  std::ofstream(d + "/in") << "hello";
  const std::vector<std::string> prove{ORNIX_HOST, "prove-file", d + "/in", d + "/receipt"};
  const struct {
    const char* name;
    const char* kind;
    std::vector<int> ignored;
    int sent;
  } cases[] = {
      {"nohup", "ipc", {SIGHUP}, SIGHUP},
      {"a script's background job", "ipc", {SIGINT, SIGQUIT}, SIGINT},
      {"SIGUSR1 ignored", "ipc", {SIGUSR1}, SIGUSR1},
      {"SIGUSR1 ignored", "actor", {SIGUSR1}, SIGUSR1},
      {"SIGALRM ignored", "ipc", {SIGALRM}, SIGALRM},
      {"SIGALRM ignored", "actor", {SIGALRM}, SIGALRM},
      // Ctrl-Z at a terminal sends SIGTSTP to the foreground job.
      {"SIGTSTP ignored", "ipc", {SIGTSTP}, SIGTSTP},
      {"SIGTSTP ignored", "actor", {SIGTSTP}, SIGTSTP},
      // The C library's own signal, which its sigaction refuses to read or set.
      {"signal 32 ignored", "ipc", {32}, 32},
      {"signal 32 ignored", "actor", {32}, 32},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.name) + ", " + c.kind;
    for (const char* f : {"/started", "/go", "/receipt", "/ignored", "/signals"}) std::remove((d + f).c_str());
    const pid_t job = start_job_ignoring(prove,
                                {"ORNIX_SERVER_PATH=" + wrapper, std::string("ORNIX_PROVER=") + c.kind,
                                 "ORNIX_DEV_MODE=1", "PATH=/usr/bin:/bin"},
                                c.ignored);
    ASSERT_GT(job, 0);
    bool started = false;
    for (int i = 0; i < 3000 && !(started = ::access((d + "/started").c_str(), F_OK) == 0); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(started) << label;
    ASSERT_EQ(::kill(-job, c.sent), 0) << label;
    std::ofstream(d + "/go") << "";
    EXPECT_EQ(exit_status_of(job), 0) << label;
    EXPECT_EQ(file_text(d + "/ignored"), "SigIgn:\t" + hex_set(c.ignored) + "\n") << label;
    const pid_t verify =
        start_job_ignoring({ORNIX_HOST, "verify-file", d + "/receipt", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
                  {"ORNIX_DEV_MODE=1"}, {});
    EXPECT_EQ(exit_status_of(verify), 0) << label << ": the receipt does not verify";

    const pid_t probe = start_job_ignoring(prove,
                                  {std::string("ORNIX_SERVER_PATH=") + ORNIX_STAND_IN, "ORNIX_PROVER=ipc",
                                   "ORNIX_DEV_MODE=1", "ORNIX_STAND_IN_SIGNALS_FILE=" + d + "/signals"},
                                  c.ignored);
    ASSERT_GT(probe, 0);
    exit_status_of(probe);
    EXPECT_EQ(file_text(d + "/signals"), "SigBlk:\t" + hex_set({SIGUSR1}) + "\nSigIgn:\t" + hex_set(c.ignored) + "\n")
        << label;
  }
}

// A job started with SIGCHLD ignored (by a parent that set it so and then executed `ornix`)
// proves through either server kind: `ornix` takes SIGCHLD at its default for its own waits,
// and the server still starts with it ignored, as the job had it.
TEST(ServerSignals, AJobThatIgnoresChildExitsProves) {
  const auto dir = temp_dir();
  const std::string d = dir->path();
  std::ofstream(d + "/in") << "hello";
  const std::vector<std::string> prove{ORNIX_HOST, "prove-file", d + "/in", d + "/receipt"};
  for (const char* kind : {"ipc", "actor"}) {
    std::remove((d + "/receipt").c_str());
    const pid_t job = start_job_ignoring(prove,
                                         {std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM,
                                          std::string("ORNIX_PROVER=") + kind, "ORNIX_DEV_MODE=1"},
                                         {SIGCHLD});
    ASSERT_GT(job, 0);
    EXPECT_EQ(exit_status_of(job), 0) << kind;
    const pid_t verify = start_job_ignoring(
        {ORNIX_HOST, "verify-file", d + "/receipt", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
        {"ORNIX_DEV_MODE=1"}, {});
    EXPECT_EQ(exit_status_of(verify), 0) << kind << ": the receipt does not verify";
  }
  std::remove((d + "/signals").c_str());
  const pid_t probe = start_job_ignoring(prove,
                                         {std::string("ORNIX_SERVER_PATH=") + ORNIX_STAND_IN, "ORNIX_PROVER=ipc",
                                          "ORNIX_DEV_MODE=1", "ORNIX_STAND_IN_SIGNALS_FILE=" + d + "/signals"},
                                         {SIGCHLD});
  ASSERT_GT(probe, 0);
  exit_status_of(probe);
  EXPECT_EQ(file_text(d + "/signals"), "SigBlk:\t" + hex_set({SIGUSR1}) + "\nSigIgn:\t" + hex_set({SIGCHLD}) + "\n");
}

}  // namespace
}  // namespace ornix
