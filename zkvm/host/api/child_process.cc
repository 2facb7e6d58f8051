#include "zkvm/host/api/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "zkvm/host/api/io_error.h"

extern char** environ;

namespace ornix {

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
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return os_error(rc);
  return ChildProcess(pid);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

Result<int> ChildProcess::wait() {
  if (pid_ < 0) return Error("no child process to wait for");
  int status = 0;
  for (;;) {
    if (::waitpid(pid_, &status, 0) >= 0) break;
    if (errno != EINTR) return os_error(errno);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

void ChildProcess::release() {
  if (pid_ < 0) return;
  const pid_t pid = pid_;
  pid_ = -1;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return os_error(errno);
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int null_err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto child = ChildProcess::spawn(program, {arg}, SpawnStreams{null_in, out[1], null_err});
  ::close(out[1]);
  if (null_in >= 0) ::close(null_in);
  if (null_err >= 0) ::close(null_err);
  if (!child) {
    ::close(out[0]);
    return std::move(child).error();
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out[0]);
  ORNIX_TRY(child->wait());
  return text;
}

}  // namespace ornix
