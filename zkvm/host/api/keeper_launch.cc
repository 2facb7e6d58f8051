#include "zkvm/host/api/keeper_launch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/owned_fd.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/keeper_image.h"
#include "zkvm/host/api/start_signals.h"
#include "zkvm/host/keeper/keeper_command.h"
#include "zkvm/host/keeper/raw_disposition.h"

extern char** environ;

namespace ornix {
namespace {

Error keeper_error(Error cause) { return std::move(cause).with_context("could not start the child's keeper"); }

std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// What the keeper's start needs, in the memory that the started process shares with this one
// until it executes the keeper (or fails to).
struct KeeperExec {
  int image = -1;
  const char* image_path = nullptr;  // the image's descriptor under /proc/self/fd
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int streams[3] = {-1, -1, -1};  // put on 0, 1, 2 when not -1
  int keep[2] = {-1, -1};         // left open across exec
  volatile int failure = 0;       // the error number of a failed start
  volatile int path_failure = 0;  // that of executing `image_path`, when it was tried
};

// The started process, sharing this process's memory (the calling thread waits meanwhile) but
// with descriptors and signal dispositions of its own. Only system calls, no library state: all
// signals blocked (as the caller has them), all at their default action, the descriptors put in
// place, then the keeper executed through its descriptor, so that no path and no /proc is
// needed; where execveat itself is refused, through the descriptor's path under /proc.
__attribute__((no_sanitize("address", "undefined"))) int exec_keeper(void* arg) {
  KeeperExec& e = *static_cast<KeeperExec*>(arg);
  for (int sig = 1; sig <= 64; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) set_disposition(sig, SIG_DFL);
  long rc = 0;
  for (int i = 0; i < 2 && rc >= 0; ++i) rc = ::syscall(SYS_fcntl, e.keep[i], F_SETFD, 0);
  for (int i = 0; i < 3 && rc >= 0; ++i)
    if (e.streams[i] >= 0) rc = ::syscall(SYS_dup3, e.streams[i], i, 0);
  if (rc < 0) {
    e.failure = errno != 0 ? errno : EIO;
  } else {
    ::syscall(SYS_execveat, e.image, "", e.argv, e.envp, AT_EMPTY_PATH);
    const int err = errno != 0 ? errno : EIO;
    // What a sandbox that allows execve alone, or a kernel without execveat, gives for the call
    // itself: the image may still be executed by its path.
    if (err == EPERM || err == ENOSYS) {
      ::syscall(SYS_execve, e.image_path, e.argv, e.envp);
      e.path_failure = errno != 0 ? errno : EIO;
    }
    e.failure = err;
  }
  ::syscall(SYS_exit, 127);
  return 127;
}

// Why a start failed: the error numbers of execveat and of the execve by path, when tried.
struct StartFailure {
  int err = 0;
  int path_err = 0;
};

Error start_error(const StartFailure& f) {
  Error e = os_error(f.err);
  if (f.path_err == 0) return e;
  return Error(e.to_string() + "; executed by its path under /proc: " + os_error(f.path_err).to_string());
}

// Starts the keeper from `exec.image`: its process id, or -1 and why in `failed`.
pid_t start_keeper(KeeperExec& exec, StartFailure& failed) {
  // The started process runs on a stack of its own until it executes the keeper.
  constexpr size_t kStack = 64 * 1024;
  const std::unique_ptr<unsigned char[]> stack(new unsigned char[kStack]);
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  exec.failure = 0;
  exec.path_failure = 0;
  // As vfork does: this thread waits until the keeper is executing or the start has failed.
  const pid_t pid = ::clone(exec_keeper, stack.get() + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &exec);
  failed = {errno, 0};
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return -1;
  if (exec.failure != 0) {
    failed = {exec.failure, exec.path_failure};
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

// True for the errors of an image that this system will not execute from where it lies (an
// in-memory file refused, a file system mounted noexec, a sandbox that refuses execveat):
// another image may still serve.
bool refused_to_execute(int err) { return err == EACCES || err == EPERM || err == ENOSYS; }

}  // namespace

Result<pid_t> launch_keeper(const KeeperLaunch& launch) {
  // Every descriptor the keeper gets, first copied above the standard streams: none of them
  // can then be overwritten when the streams are put in place.
  OwnedFd streams[3], pipes[2];
  for (int i = 0; i < 3; ++i) {
    if (launch.streams[i] < 0) continue;
    auto copy = above_standard_streams(launch.streams[i]);
    if (!copy) return keeper_error(std::move(copy).error());
    streams[i] = std::move(*copy);
  }
  for (int i = 0; i < 2; ++i) {
    auto copy = above_standard_streams(i == 0 ? launch.control : launch.report);
    if (!copy) return keeper_error(std::move(copy).error());
    pipes[i] = std::move(*copy);
  }
  const int control = pipes[0].get(), report = pipes[1].get();

  const StartSignals& start = signals_at_start();
  std::vector<std::string> words{"ornix-keeper",
                                 std::to_string(control),
                                 std::to_string(report),
                                 std::to_string(launch.grace.count()),
                                 hex(start.ignored),
                                 hex(start.blocked),
                                 launch.program};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  KeeperExec exec;
  exec.argv = argv.data();
  exec.envp = environ;
  for (int i = 0; i < 3; ++i) exec.streams[i] = streams[i].get();
  exec.keep[0] = control;
  exec.keep[1] = report;

  // The keeper is executed from an in-memory file where the system allows it, else from a file
  // without a name in the first directory where files may be executed.
  std::string refusals;
  const auto refused = [&](const std::string& where, const Error& why) {
    refusals += (refusals.empty() ? "" : "; ") + where + ": " + why.to_string();
  };
  const auto try_image = [&](KeeperImage image, const std::string& where) -> std::optional<Result<pid_t>> {
    if (!image) {
      if (!image.error().another_may_serve)
        return Result<pid_t>(keeper_error(std::move(image.error().why).with_context("could not make " + where)));
      refused(where, image.error().why);
      return std::nullopt;
    }
    exec.image = image->get();
    const std::string path = "/proc/self/fd/" + std::to_string(exec.image);
    exec.image_path = path.c_str();
    StartFailure failed;
    const pid_t keeper = start_keeper(exec, failed);
    if (keeper > 0) return Result<pid_t>(keeper);
    if (!refused_to_execute(failed.err)) return Result<pid_t>(keeper_error(start_error(failed)));
    refused(where, start_error(failed));
    return std::nullopt;
  };
  if (auto started = try_image(memory_keeper_image(), "an in-memory file")) return std::move(*started);
  for (const std::string& dir : keeper_image_directories())
    if (auto started = try_image(file_keeper_image(dir), "a file in " + dir)) return std::move(*started);
  return keeper_error(Error("no file it could be executed from may be executed here (" + refusals + ")"));
}

}  // namespace ornix
