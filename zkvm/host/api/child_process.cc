#include "zkvm/host/api/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "common/owned_fd.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/running_time_limit.h"
#include "zkvm/host/api/keeper_launch.h"
#include "zkvm/host/keeper/keeper_command.h"

namespace ornix {
namespace {

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 0; }

// The error of a child that could not be started.
Error start_error(const std::string& program, int err) {
  if (err == ENOEXEC)
    return os_error(err).with_context("\"" + program +
                                      "\" is not a program this system can execute (it is not run through a shell)");
  return os_error(err);
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const std::string& program, const std::vector<std::string>& args,
                                         SpawnStreams streams) {
  int control[2], report[2];
  if (::pipe2(control, O_CLOEXEC) != 0) return os_error(errno);
  OwnedFd control_read(control[0]), control_write(control[1]);
  if (::pipe2(report, O_CLOEXEC) != 0) return os_error(errno);
  OwnedFd report_read(report[0]), report_write(report[1]);
  KeeperLaunch launch;
  launch.program = program;
  launch.args = args;
  launch.streams[0] = streams.stdin_fd;
  launch.streams[1] = streams.stdout_fd;
  launch.streams[2] = streams.stderr_fd;
  launch.control = control[0];
  launch.report = report[1];
  launch.grace = kChildTerminateGrace;
  ORNIX_ASSIGN_OR_RETURN(const pid_t keeper, launch_keeper(launch));
  control_read = OwnedFd();
  report_write = OwnedFd();

  // The keeper's report ends when the child has run its program (the pipe closes on exec) or
  // has failed to, or when the keeper has ended.
  pid_t child = -1;
  int failure = 0;
  for (;;) {
    KeeperReport r;
    const ssize_t n = ::read(report_read.get(), &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.tag == KeeperReport::kStarted) child = r.value;
    if (r.tag == KeeperReport::kFailed) failure = r.value;
  }
  ChildProcess started(child, keeper, control_write.release());
  if (failure != 0 || child < 0) {
    started.pid_ = -1;
    started.terminate();
    if (failure != 0) return start_error(program, failure);
    return Error("the child's keeper ended before it started \"" + program + "\"");
  }
  return started;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    terminate();
    pid_ = std::exchange(other.pid_, -1);
    keeper_ = std::exchange(other.keeper_, -1);
    control_ = std::exchange(other.control_, -1);
  }
  return *this;
}

void ChildProcess::release() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  keeper_ = -1;
  pid_ = -1;
}

Result<std::optional<int>> ChildProcess::reap_if_ended() {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(keeper_, &status, WNOHANG);
    if (r == keeper_) {
      release();
      return std::optional<int>(exit_code(status));
    }
    if (r == 0) return std::optional<int>();
    if (errno != EINTR) {
      const int err = errno;
      release();  // a failed wait means the keeper is no longer ours to reap
      return os_error(err);
    }
  }
}

Result<int> ChildProcess::wait() {
  if (keeper_ < 0) return Error("no child process to wait for");
  // The keeper exits once the child has, and what it left running is gone.
  int status = 0;
  for (;;) {
    if (::waitpid(keeper_, &status, 0) >= 0) break;
    if (errno != EINTR) {
      const int err = errno;
      release();
      return os_error(err);
    }
  }
  release();
  return exit_code(status);
}

Result<std::optional<int>> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (keeper_ < 0) return Error("no child process to wait for");
  // Time this process was stopped does not count (running_time_limit.h).
  RunningTimeLimit running(limit);
  // No descriptor tells of a child's end here, so its state is looked at in short steps.
  std::chrono::milliseconds step{1};
  for (;;) {
    ORNIX_ASSIGN_OR_RETURN(std::optional<int> code, reap_if_ended());
    if (code) return code;
    if (running.expired()) return std::optional<int>();
    std::this_thread::sleep_for(running.begin_slice(step));
    step = std::min(step * 2, std::chrono::milliseconds{20});
  }
}

void ChildProcess::terminate() {
  if (keeper_ < 0) return;
  // The control pipe's end tells the keeper to end the child and all below it. The keeper is
  // waited for without a limit of its own: its rounds of SIGKILL bound its work, and ending
  // it early would leave what the child started running.
  ::close(control_);
  control_ = -1;
  int status = 0;
  while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
  }
  release();
}

Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg,
                                         std::chrono::milliseconds time_limit, size_t max_bytes) {
  // Time this process was stopped does not count (running_time_limit.h).
  RunningTimeLimit limit(time_limit);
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
    if (limit.expired()) return timed_out();
    pollfd p{read_end.get(), POLLIN, 0};
    (void)::poll(&p, 1, static_cast<int>(limit.begin_slice(std::chrono::milliseconds{20}).count()));
  }
  if (!exited) {
    ORNIX_ASSIGN_OR_RETURN(exited, child->wait_for(limit.remaining()));
    if (!exited) return timed_out();
  }
  return text;
}

}  // namespace ornix
