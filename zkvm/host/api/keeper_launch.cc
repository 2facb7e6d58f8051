#include "zkvm/host/api/keeper_launch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/owned_fd.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/start_signals.h"
#include "zkvm/host/keeper/keeper_command.h"
#include "zkvm/host/keeper/raw_disposition.h"

extern "C" const unsigned char ornix_keeper_image_begin[];
extern "C" const unsigned char ornix_keeper_image_end[];
extern char** environ;

namespace ornix {
namespace {

Error keeper_error(Error cause) { return std::move(cause).with_context("could not start the child's keeper"); }

// A copy of `fd` above the standard descriptors, closed on exec, so that the keeper's standard
// streams can be set up without overwriting it.
Result<OwnedFd> above_standard_streams(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return os_error(errno);
  return OwnedFd(copy);
}

Status write_keeper_bytes(int fd) {
  const unsigned char* at = ornix_keeper_image_begin;
  while (at < ornix_keeper_image_end) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(ornix_keeper_image_end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return os_error(n < 0 ? errno : EIO);
    at += n;
  }
  return {};
}

// The keeper program in a sealed in-memory file, closed on exec.
Result<OwnedFd> memory_image() {
  // Newer kernels ask whether the file may be executed; older ones know no such flag. Where the
  // system allows no executable in-memory file (vm.memfd_noexec=2), this fails with EACCES.
  constexpr unsigned kMayExecute = 0x0010;  // MFD_EXEC
  int raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMayExecute);
  if (raw < 0 && errno == EINVAL) raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (raw < 0) return os_error(errno);
  OwnedFd made(raw);
  ORNIX_ASSIGN_OR_RETURN(OwnedFd fd, above_standard_streams(made.get()));
  ORNIX_TRY(write_keeper_bytes(fd.get()));
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
    return os_error(errno);
  return fd;
}

// The keeper program in a file of `dir` that has no name: the file is made under a fresh name,
// opened a second time for reading only, and its name removed before its bytes are written
// through the first descriptor, which is then closed (a file open for writing cannot be
// executed). What is left is the read-only descriptor, closed on exec, of a file that only it
// holds; nothing stays in `dir`.
Result<OwnedFd> unnamed_file_image(const std::string& dir) {
  std::string name = dir + "/.ornix-keeper-XXXXXX";
  OwnedFd writer(::mkostemp(name.data(), O_CLOEXEC));
  if (writer.get() < 0) return os_error(errno);
  OwnedFd reader(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  const int open_err = errno;
  ::unlink(name.c_str());
  if (reader.get() < 0) return os_error(open_err);
  struct stat a{}, b{};
  if (::fstat(writer.get(), &a) != 0 || ::fstat(reader.get(), &b) != 0) return os_error(errno);
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return Error("the file was replaced while it was made");
  ORNIX_TRY(write_keeper_bytes(writer.get()));
  if (::fchmod(writer.get(), 0700) != 0) return os_error(errno);
  writer = OwnedFd();
  return above_standard_streams(reader.get());
}

std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// What the keeper's start needs, in the memory that the started process shares with this one
// until it executes the keeper (or fails to).
struct KeeperExec {
  int image = -1;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int streams[3] = {-1, -1, -1};  // put on 0, 1, 2 when not -1
  int keep[2] = {-1, -1};         // left open across exec
  volatile int failure = 0;       // the error number of a failed start
};

// The started process, sharing this process's memory (the calling thread waits meanwhile) but
// with descriptors and signal dispositions of its own. Only system calls, no library state: all
// signals blocked (as the caller has them), all at their default action, the descriptors put in
// place, then the keeper executed through its descriptor, so that no path and no /proc is needed.
__attribute__((no_sanitize("address", "undefined"))) int exec_keeper(void* arg) {
  KeeperExec& e = *static_cast<KeeperExec*>(arg);
  for (int sig = 1; sig <= 64; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) set_disposition(sig, SIG_DFL);
  long rc = 0;
  for (int i = 0; i < 2 && rc >= 0; ++i) rc = ::syscall(SYS_fcntl, e.keep[i], F_SETFD, 0);
  for (int i = 0; i < 3 && rc >= 0; ++i)
    if (e.streams[i] >= 0) rc = ::syscall(SYS_dup2, e.streams[i], i);
  if (rc >= 0) ::syscall(SYS_execveat, e.image, "", e.argv, e.envp, AT_EMPTY_PATH);
  e.failure = errno != 0 ? errno : EIO;
  ::syscall(SYS_exit, 127);
  return 127;
}

// Starts the keeper from `exec.image`: its process id, or -1 and the error number in `err`.
pid_t start_keeper(KeeperExec& exec, int& err) {
  // The started process runs on a stack of its own until it executes the keeper.
  constexpr size_t kStack = 64 * 1024;
  const std::unique_ptr<unsigned char[]> stack(new unsigned char[kStack]);
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  exec.failure = 0;
  // As vfork does: this thread waits until the keeper is executing or the start has failed.
  const pid_t pid = ::clone(exec_keeper, stack.get() + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &exec);
  err = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return -1;
  if (exec.failure != 0) {
    err = exec.failure;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

// True for the errors of an image that this system will not execute from where it lies (an
// in-memory file refused, a file system mounted noexec): another image may still serve.
bool refused_to_execute(int err) { return err == EACCES || err == EPERM; }

// Directories tried, in this order, for a file image when no in-memory one can be executed.
std::vector<std::string> image_directories() {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TMPDIR"); t != nullptr && t[0] == '/') dirs.emplace_back(t);
  for (const char* d : {"/tmp", "/var/tmp", "/dev/shm"}) dirs.emplace_back(d);
  return dirs;
}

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
  const auto try_image = [&](Result<OwnedFd> image, const std::string& where) -> std::optional<Result<pid_t>> {
    if (!image) {
      refused(where, image.error());
      return std::nullopt;
    }
    exec.image = image->get();
    int err = 0;
    const pid_t keeper = start_keeper(exec, err);
    if (keeper > 0) return Result<pid_t>(keeper);
    if (!refused_to_execute(err)) return Result<pid_t>(keeper_error(os_error(err)));
    refused(where, os_error(err));
    return std::nullopt;
  };
  if (auto started = try_image(memory_image(), "an in-memory file")) return std::move(*started);
  for (const std::string& dir : image_directories())
    if (auto started = try_image(unnamed_file_image(dir), "a file in " + dir)) return std::move(*started);
  return keeper_error(Error("no file it could be executed from may be executed here (" + refusals + ")"));
}

}  // namespace ornix
