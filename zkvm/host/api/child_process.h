// A started child process. The record owns the child and all it starts: `wait` collects the
// child's exit, and a record released while the child still runs ends it (SIGTERM, then SIGKILL
// after a short grace). Processes the child started are ended with it, also when the child has
// exited and left them behind, and also when this process ends without releasing the record
// (a signal, exit(), a fatal stop, even SIGKILL): a small keeper program between this process
// and the child does the ending (zkvm/host/keeper/child_keeper.h). The child stays in this
// process's group, so it is stopped, continued and signalled with the terminal's job, and starts
// with the signal dispositions and mask that this process was started with (start_signals.h).
// A file that the system refuses as a program is an error; it is never handed to a shell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"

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
  // environment and working directory of this process.
  static Result<ChildProcess> spawn(const std::string& program, const std::vector<std::string>& args,
                                    SpawnStreams streams = {});
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        keeper_(std::exchange(other.keeper_, -1)),
        control_(std::exchange(other.control_, -1)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess() { terminate(); }

  // The child's process id while it has not been waited for, else -1.
  pid_t pid() const { return pid_; }
  // Waits for the end: the exit status (0 to 255), or 0 when a signal ended it. What the child
  // left running is then ended.
  Result<int> wait();
  // Waits at most `limit` of running time (time this process was stopped does not count:
  // running_time_limit.h): the status as `wait` gives it, or nothing while the child runs on.
  Result<std::optional<int>> wait_for(std::chrono::milliseconds limit);
  // Ends the child if it still runs and every process below it (SIGTERM, kChildTerminateGrace,
  // SIGKILL), and waits until they are gone.
  void terminate();

 private:
  ChildProcess(pid_t pid, pid_t keeper, int control) : pid_(pid), keeper_(keeper), control_(control) {}
  // Reaps the keeper if it has ended: the child's status, or nothing while it runs.
  Result<std::optional<int>> reap_if_ended();
  void release();
  pid_t pid_ = -1;      // the child, until it is waited for
  pid_t keeper_ = -1;   // the child's parent, this process's own child, until it is reaped
  int control_ = -1;    // the only write end of the keeper's control pipe
};

// Runs the program with one argument, standard input on /dev/null, standard error discarded,
// and returns what it wrote to standard output; the exit status is not looked at. The output
// counts as complete when the pipe ends or when the program itself has exited (a background
// process of its own, which may keep the pipe open, is then ended). More than `max_bytes` of
// output, or a program still running after `time_limit` of running time (as `wait_for` counts
// it), is an error, and the program is ended.
Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg,
                                         std::chrono::milliseconds time_limit, size_t max_bytes);

}  // namespace ornix
