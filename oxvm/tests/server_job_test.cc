// A server follows the terminal's job it belongs to: it is stopped and continued with `ornix`
// (Ctrl-Z, `fg`), and it may write to the terminal under `stty tostop` as `ornix` may, since it
// is in the job's foreground process group.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxvm/tests/server_test_support.h"
#include "zkvm/host/api/process_table.h"

namespace ornix {
namespace {

using std::chrono::steady_clock;

// The processes below `root`, with their states.
std::vector<ProcessEntry> processes_below(pid_t root) {
  const std::vector<ProcessEntry> table = process_table();
  std::vector<ProcessEntry> out;
  std::vector<pid_t> parents{root};
  for (size_t i = 0; i < parents.size(); ++i)
    for (const ProcessEntry& p : table)
      if (p.parent == parents[i]) {
        out.push_back(p);
        parents.push_back(p.pid);
      }
  return out;
}

// The process name that /proc gives for `pid`.
std::string name_of(pid_t pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return name;
}

// Waits until `ready` holds for the process and all below it, within `limit`.
template <typename Ready>
bool wait_until(pid_t root, std::chrono::seconds limit, Ready ready) {
  const auto deadline = steady_clock::now() + limit;
  while (steady_clock::now() < deadline) {
    if (ready(processes_below(root))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// `ornix prove-file` of a small input through a server, as a job of its own; its standard error
// goes to "stderr" in `dir`.
pid_t start_prove_job(const std::string& dir, const std::string& kind, bool dev_mode) {
  std::ofstream(dir + "/in") << "hello";
  std::vector<std::string> args{ORNIX_HOST, "prove-file", dir + "/in", dir + "/receipt"};
  std::vector<std::string> env{std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM, "ORNIX_PROVER=" + kind,
                               "PATH=/usr/bin:/bin"};
  if (dev_mode) env.push_back("ORNIX_DEV_MODE=1");
  return start_job(args, env, {}, dir + "/stderr");
}

// Ctrl-Z while the server proves stops the whole job, the server with `ornix`; `fg` continues
// it and the proof ends as it would have.
TEST(ServerJob, StopsAndContinuesWithItsJob) {
  const auto dir = temp_dir();
  const pid_t job = start_prove_job(dir->path(), "ipc", false);
  ASSERT_GT(job, 0);
  const auto server_started = [](const std::vector<ProcessEntry>& below) {
    return std::any_of(below.begin(), below.end(), [](const ProcessEntry& p) { return name_of(p.pid) == "oxvm"; });
  };
  ASSERT_TRUE(wait_until(job, std::chrono::seconds(30), server_started));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the proof
  ASSERT_EQ(::kill(-job, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(job, &status, WUNTRACED), job);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  const auto all_stopped = [](const std::vector<ProcessEntry>& below) {
    return !below.empty() && std::all_of(below.begin(), below.end(), [](const ProcessEntry& p) { return p.state == 'T'; });
  };
  EXPECT_TRUE(wait_until(job, std::chrono::seconds(3), all_stopped)) << "the server goes on while its job is stopped";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(all_stopped(processes_below(job)));
  ASSERT_EQ(::kill(-job, SIGCONT), 0);
  ASSERT_EQ(::waitpid(job, &status, 0), job);
  std::stringstream errors;
  errors << std::ifstream(dir->path() + "/stderr").rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << errors.str();
  EXPECT_TRUE(std::ifstream(dir->path() + "/receipt").good());
}

// The outcome of a command run as the foreground job of a terminal.
struct TerminalRun {
  std::optional<int> status;  // nothing when it did not end within the limit
  std::string output;
};

// Runs the command in a new session on a pseudo-terminal set to `stty tostop`, as a shell with
// job control runs a foreground job: the session leader hands the terminal to the job's own
// process group before the job starts. The job is killed if it has not ended within `limit`.
TerminalRun run_in_terminal(std::vector<std::string> args, std::vector<std::string> env, std::chrono::seconds limit) {
  TerminalRun run;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master, 0);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  const std::string terminal = ::ptsname(master);
  std::vector<char*> argv = c_strings(args), envp = c_strings(env);
  int job_pipe[2];
  EXPECT_EQ(::pipe2(job_pipe, O_CLOEXEC), 0);
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::close(master);
    ::setsid();
    const int tty = ::open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
    termios t{};
    ::tcgetattr(tty, &t);
    t.c_lflag |= TOSTOP;
    ::tcsetattr(tty, TCSANOW, &t);
    int go[2];
    if (tty < 0 || ::pipe(go) != 0) ::_exit(120);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      char byte;
      (void)!::read(go[0], &byte, 1);  // until the terminal is the job's
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(tty, job);
    (void)!::write(go[1], "g", 1);
    (void)!::write(job_pipe[1], &job, sizeof job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  ::close(job_pipe[1]);
  pid_t job = 0;
  (void)!::read(job_pipe[0], &job, sizeof job);
  ::close(job_pipe[0]);
  const auto deadline = steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
    const pid_t r = ::waitpid(leader, &status, WNOHANG);
    if (r == leader) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (steady_clock::now() >= deadline) {
      if (job > 0) ::kill(-job, SIGKILL);
      ::kill(leader, SIGKILL);
      ::waitpid(leader, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(master);
  return run;
}

// Under `stty tostop` a background process that writes to the terminal is stopped; the server
// writes its dev-mode warning there, and proves to the end because it is in the foreground job.
TEST(ServerJob, WritesToTheTerminalUnderTostop) {
  const auto dir = temp_dir();
  std::ofstream(dir->path() + "/in") << "hello";
  for (const char* kind : {"ipc", "actor"}) {
    const TerminalRun run = run_in_terminal(
        {ORNIX_HOST, "prove-file", dir->path() + "/in", dir->path() + "/" + kind + ".receipt"},
        {std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM, std::string("ORNIX_PROVER=") + kind, "ORNIX_DEV_MODE=1",
         "PATH=/usr/bin:/bin"},
        std::chrono::seconds(30));
    ASSERT_TRUE(run.status.has_value()) << kind << ": did not end; output:\n" << run.output;
    EXPECT_EQ(*run.status, 0) << kind << "\n" << run.output;
    EXPECT_NE(run.output.find("journal: "), std::string::npos) << kind << "\n" << run.output;
  }
}

}  // namespace
}  // namespace ornix
