// A started child process, in a process group of its own. The record owns the child and the
// group: `wait` collects the child's exit, and a record released while the child still runs
// ends it (SIGTERM to the group, then SIGKILL after a short grace) and reaps it. Processes the
// child started are ended with it, also when the child has exited and left them behind, so no
// path leaves a server, a process the server started or a zombie behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/temp_dir_registry.h"

namespace ornix {

// How long a server may take to exit after its last message (or after its socket was shut
// down) before it is ended.
inline constexpr std::chrono::seconds kServerExitTimeout{10};
// How long an ended child and its group may take to exit after SIGTERM before they are killed.
inline constexpr std::chrono::milliseconds kChildTerminateGrace{2000};

struct SpawnStreams {
  int stdin_fd = -1;   // -1: inherited
  int stdout_fd = -1;  // -1: inherited
  int stderr_fd = -1;  // -1: inherited
};

class ChildProcess {
 public:
  // Starts `program` (a bare name is looked up in PATH) with the arguments after it, the
  // environment and working directory of this process, as the leader of a new process group.
  static Result<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& args,
                                    SpawnStreams streams = {});
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(other.pid_), group_(other.group_), group_guard_(std::move(other.group_guard_)) {
    other.pid_ = -1;
    other.group_ = -1;
  }
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess() { terminate(); }

  pid_t pid() const { return pid_; }
  // Waits for the end: the exit status (0 to 255), or 0 when a signal ended it. What the child
  // left running in its group is then ended.
  Result<int> wait();
  // Waits at most `limit`: the status as `wait` gives it, or nothing while the child runs on.
  Result<std::optional<int>> wait_for(std::chrono::milliseconds limit);
  // Ends the child if it still runs and every process left in its group (SIGTERM to the group,
  // kChildTerminateGrace, SIGKILL) and reaps the child.
  void terminate();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid), group_(pid), group_guard_(pid) {}
  // Reaps the child if it has ended: its status, or nothing while it runs.
  Result<std::optional<int>> reap_if_ended();
  bool child_runs();
  pid_t pid_ = -1;    // the child, until it is reaped
  pid_t group_ = -1;  // its process group, until nothing of it is left
  // Ends the group should this process end (a signal, exit() or a fatal stop) before it does.
  ProcessGroupRegistration group_guard_;
};

// Runs the program with one argument, standard input on /dev/null, standard error discarded,
// and returns what it wrote to standard output; the exit status is not looked at. The output
// counts as complete when the pipe ends or when the program itself has exited (a background
// process of its own, which may keep the pipe open, is then ended). More than `max_bytes` of
// output, or a program still running after `time_limit`, is an error, and the program is ended.
Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg,
                                         std::chrono::milliseconds time_limit, size_t max_bytes);

}  // namespace ornix
