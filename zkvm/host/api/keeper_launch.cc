#include "zkvm/host/api/keeper_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/owned_fd.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/start_signals.h"
#include "zkvm/host/keeper/keeper_command.h"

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

// The keeper program in a sealed in-memory file, closed on exec.
Result<OwnedFd> keeper_image() {
  // Newer kernels ask whether the file may be executed; older ones know no such flag.
  constexpr unsigned kMayExecute = 0x0010;  // MFD_EXEC
  int raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMayExecute);
  if (raw < 0 && errno == EINVAL) raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (raw < 0) return os_error(errno);
  OwnedFd made(raw);
  ORNIX_ASSIGN_OR_RETURN(OwnedFd fd, above_standard_streams(made.get()));
  const unsigned char* at = ornix_keeper_image_begin;
  while (at < ornix_keeper_image_end) {
    const ssize_t n = ::write(fd.get(), at, static_cast<size_t>(ornix_keeper_image_end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return os_error(n < 0 ? errno : EIO);
    at += n;
  }
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
    return os_error(errno);
  return fd;
}

std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// posix_spawn's attributes and file actions, released with their holder.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Result<pid_t> launch_keeper(const KeeperLaunch& launch) {
  auto image = keeper_image();
  if (!image) return keeper_error(std::move(image).error());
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

  SpawnSetup setup;
  sigset_t all;
  sigfillset(&all);
  int rc = posix_spawnattr_setsigmask(&setup.attr, &all);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // A descriptor put on itself stays open across exec: the keeper's two pipes.
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, control, control);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, report, report);
  for (int i = 0; i < 3 && rc == 0; ++i)
    if (streams[i].get() >= 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, streams[i].get(), i);
  if (rc != 0) return keeper_error(os_error(rc));

  // Executed through its descriptor, which exec closes once the program is loaded.
  const std::string path = "/proc/self/fd/" + std::to_string(image->get());
  pid_t keeper = -1;
  rc = posix_spawn(&keeper, path.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (rc != 0) return keeper_error(os_error(rc).with_context("executing " + path + " (/proc must be mounted)"));
  return keeper;
}

}  // namespace ornix
