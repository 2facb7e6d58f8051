#include "zkvm/host/api/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/child_keeper.h"

extern char** environ;

namespace ornix {
namespace {

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 0; }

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
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// How long the keeper may take, beyond the grace, to end everything and exit before it is
// killed itself.
constexpr std::chrono::seconds kKeeperSlack{3};

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const std::string& program, const std::vector<std::string>& args,
                                         SpawnStreams streams) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int control[2], report[2];
  if (::pipe2(control, O_CLOEXEC) != 0) return os_error(errno);
  OwnedFd control_read(control[0]), control_write(control[1]);
  if (::pipe2(report, O_CLOEXEC) != 0) return os_error(errno);
  OwnedFd report_read(report[0]);
  KeeperPlan plan;
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.envp = environ;
  plan.streams[0] = streams.stdin_fd;
  plan.streams[1] = streams.stdout_fd;
  plan.streams[2] = streams.stderr_fd;
  plan.control = control[0];
  plan.report = report[1];
  plan.grace = kChildTerminateGrace;

  // Every signal blocked across the fork, so that none reaches the keeper before it has set
  // its own dispositions (this process's handlers would otherwise run in it).
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t keeper = ::fork();
  if (keeper == 0) run_keeper(plan);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(report[1]);
  if (keeper < 0) return os_error(fork_error);

  // The keeper's report ends when the child has run its program (the pipe closes on exec) or
  // has failed to.
  pid_t child = -1;
  int start_error = 0;
  for (;;) {
    KeeperReport r;
    const ssize_t n = ::read(report_read.get(), &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.tag == KeeperReport::kStarted) child = r.value;
    if (r.tag == KeeperReport::kFailed) start_error = r.value;
  }
  ChildProcess started(child, keeper, control_write.release());
  if (start_error != 0 || child < 0) {
    started.pid_ = -1;
    started.terminate();
    return os_error(start_error != 0 ? start_error : ECHILD);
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
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // No descriptor tells of a child's end here, so its state is looked at in short steps.
  std::chrono::milliseconds step{1};
  for (;;) {
    ORNIX_ASSIGN_OR_RETURN(std::optional<int> code, reap_if_ended());
    if (code) return code;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::optional<int>();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
    step = std::min(step * 2, std::chrono::milliseconds{20});
  }
}

void ChildProcess::terminate() {
  if (keeper_ < 0) return;
  // The control pipe's end tells the keeper to end the child and all below it.
  ::close(control_);
  control_ = -1;
  auto ended = wait_for(kChildTerminateGrace + kKeeperSlack);
  if (ended && !ended->has_value() && keeper_ >= 0) {
    ::kill(keeper_, SIGKILL);  // the child dies with it (its parent-death signal)
    int status = 0;
    while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  release();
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
