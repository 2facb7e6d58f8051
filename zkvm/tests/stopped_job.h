// A call made in a job that is stopped for a while in its midst, as Ctrl-Z and `fg` do to the
// terminal's job: the call runs in a child process that leads a process group of its own, and
// the whole group, with all the call started, is stopped and then continued.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ornix {

// Runs `call` in a forked child process of a process group of its own, which exits with what
// `call` returns. Once `marker` exists (the call has begun the wait under test), the group is
// stopped with SIGSTOP for `stop`, continued with SIGCONT, and the marker is removed: a process
// of the call that must go on only after the continue waits for that. The child's exit status,
// or -1 when the marker did not appear within 5 seconds (the child is then killed) or the child
// did not exit by itself.
inline int exit_status_after_a_stop(const std::function<int()>& call, const std::string& marker,
                                    std::chrono::milliseconds stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::_exit(call());
  }
  if (child < 0) return -1;
  ::setpgid(child, child);  // the group exists once either call has made it
  bool started = false;
  for (int i = 0; i < 1000 && !(started = ::access(marker.c_str(), F_OK) == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int status = 0;
  if (started) {
    ::kill(-child, SIGSTOP);
    while (::waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    started = WIFSTOPPED(status);
    std::this_thread::sleep_for(stop);
    ::kill(-child, SIGCONT);
    ::unlink(marker.c_str());
  } else {
    ::kill(-child, SIGKILL);
    ::unlink(marker.c_str());
  }
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ornix
