#include "zkvm/host/api/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/process_table.h"

extern char** environ;

namespace ornix {
namespace {

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 0; }

// True while the group has a process that has not ended. A process of the group that has
// ended, but that its new parent has not reaped yet, counts as gone.
bool group_has_members(pid_t group) {
  if (::kill(-group, 0) != 0 && errno != EPERM) return false;
  const std::vector<ProcessEntry> table = process_table();
  if (table.empty()) return true;  // no /proc to tell the ended ones apart
  return std::any_of(table.begin(), table.end(), [group](const ProcessEntry& p) {
    return p.group == group && p.state != 'Z' && p.state != 'X';
  });
}

// A descriptor closed with its holder.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const std::string& program, const std::vector<std::string>& args,
                                         SpawnStreams streams) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.stdin_fd, 0);
  if (streams.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.stdout_fd, 1);
  if (streams.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, streams.stderr_fd, 2);
  // A group of its own, so that ending the child reaches what it starts (a script's children).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return os_error(rc);
  return ChildProcess(pid);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    terminate();
    pid_ = std::exchange(other.pid_, -1);
    group_ = std::exchange(other.group_, -1);
    group_guard_ = std::move(other.group_guard_);
  }
  return *this;
}

Result<std::optional<int>> ChildProcess::reap_if_ended() {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return std::optional<int>(exit_code(status));
    }
    if (r == 0) return std::optional<int>();
    if (errno != EINTR) return os_error(errno);
  }
}

bool ChildProcess::child_runs() {
  if (pid_ < 0) return false;
  auto ended = reap_if_ended();
  if (!ended) {
    pid_ = -1;  // a failed wait means the child is no longer ours to reap
    return false;
  }
  return !ended->has_value();
}

Result<int> ChildProcess::wait() {
  if (pid_ < 0) return Error("no child process to wait for");
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) >= 0) break;
    if (errno != EINTR) return os_error(errno);
  }
  pid_ = -1;
  terminate();  // what the child left in its group
  return exit_code(status);
}

Result<std::optional<int>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (pid_ < 0) return Error("no child process to wait for");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // No descriptor tells of a child's end here, so its state is looked at in short steps.
  std::chrono::milliseconds step{1};
  for (;;) {
    ORNIX_ASSIGN_OR_RETURN(std::optional<int> code, reap_if_ended());
    if (code) {
      terminate();  // what the child left in its group
      return code;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::optional<int>();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
    step = std::min(step * 2, std::chrono::milliseconds{20});
  }
}

void ChildProcess::terminate() {
  if (group_ < 0) return;
  // The child first, so that a child that has just ended is reaped before its group is asked.
  const auto anything_left = [this] { return child_runs() || group_has_members(group_); };
  if (anything_left()) {
    ::kill(-group_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kChildTerminateGrace;
    std::chrono::milliseconds step{1};
    while (anything_left() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(step);
      step = std::min(step * 2, std::chrono::milliseconds{20});
    }
    if (anything_left()) {
      ::kill(-group_, SIGKILL);
      int status = 0;
      while (pid_ >= 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pid_ = -1;
  group_ = -1;
  group_guard_ = ProcessGroupRegistration();
}

Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg,
                                         std::chrono::milliseconds time_limit, size_t max_bytes) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return os_error(errno);
  const OwnedFd read_end(out[0]);
  // Only this end reads without blocking; the child's end stays as a program expects it.
  if (::fcntl(out[0], F_SETFL, O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(out[1]);
    return os_error(err);
  }
  Result<ChildProcess> child = Error("");
  {
    const OwnedFd write_end(out[1]);
    const OwnedFd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const OwnedFd null_err(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    child = ChildProcess::spawn(program, {arg}, SpawnStreams{null_in.get(), write_end.get(), null_err.get()});
  }
  if (!child) return std::move(child).error();

  const auto timed_out = [&] {
    return Error("\"" + program + " " + arg + "\" did not finish within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(time_limit).count()) + " seconds");
  };
  std::string text;
  std::optional<int> exited;
  char buf[4096];
  for (;;) {
    bool eof = false;
    for (;;) {
      const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > max_bytes)
          return Error("\"" + program + " " + arg + "\" wrote more than " + std::to_string(max_bytes) + " bytes");
        continue;
      }
      if (n == 0) eof = true;
      else if (errno == EINTR) continue;
      else if (errno != EAGAIN) return os_error(errno);
      break;
    }
    // Once the child has exited, all it wrote was in the pipe and has just been read.
    if (eof || exited) break;
    ORNIX_ASSIGN_OR_RETURN(exited, child->wait_for(std::chrono::milliseconds{0}));
    if (exited) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return timed_out();
    pollfd p{read_end.get(), POLLIN, 0};
    const auto wait = std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds{20});
    (void)::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
  }
  if (!exited) {
    const auto now = std::chrono::steady_clock::now();
    ORNIX_ASSIGN_OR_RETURN(exited, child->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::max<std::chrono::steady_clock::duration>(deadline - now, {}))));
    if (!exited) return timed_out();
  }
  return text;
}

}  // namespace ornix
