// A started child process. The record owns the child: `wait` collects its exit, and a record
// released while the child still runs ends it (SIGTERM, then SIGKILL after a short grace) and
// reaps it, so no failure path leaves a server running or a zombie behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix {

// How long a server may take to exit after its last message (or after its socket was shut
// down) before it is ended.
inline constexpr std::chrono::seconds kServerExitTimeout{10};
// How long an ended child may take to exit after SIGTERM before it is killed.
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
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess() { terminate(); }

  pid_t pid() const { return pid_; }
  // Waits for the end: the exit status (0 to 255), or 0 when a signal ended it.
  Result<int> wait();
  // Waits at most `limit`: the status as `wait` gives it, or nothing while the child runs on.
  Result<std::optional<int>> wait_for(std::chrono::milliseconds limit);
  // Ends a child that still runs (SIGTERM, kChildTerminateGrace, SIGKILL) and reaps it.
  void terminate();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

// Runs the program with one argument, standard input on /dev/null, standard error discarded,
// and returns what it wrote to standard output; the exit status is not looked at. The output
// counts as complete when the pipe ends or when the program itself has exited (a background
// process of its own may keep the pipe open). More than `max_bytes` of output, or a program
// still running after `time_limit`, is an error, and the program is ended.
Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg,
                                         std::chrono::milliseconds time_limit, size_t max_bytes);

}  // namespace ornix
