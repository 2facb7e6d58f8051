// A started child process. The record owns the child: `wait` collects its exit, and a record
// released without waiting hands the child to a detached reaper thread, so it keeps running
// undisturbed and leaves no zombie when it ends.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix {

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
  ~ChildProcess() { release(); }

  pid_t pid() const { return pid_; }
  // Waits for the end: the exit status (0 to 255), or 0 when a signal ended it.
  Result<int> wait();
  // Gives the child up without waiting (see above).
  void release();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

// Runs the program with one argument, standard input on /dev/null, standard error
// discarded, and returns what it wrote to standard output. The exit status is not looked at.
Result<std::string> run_capturing_stdout(const std::string& program, const std::string& arg);

}  // namespace ornix
