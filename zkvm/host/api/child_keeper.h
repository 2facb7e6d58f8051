// The keeper of a started child: a small process, forked by the starter, that starts the child
// and stays its parent. It is a child subreaper, so what the child starts and leaves behind
// becomes its own, and it holds the read end of a pipe whose only write end the starter holds.
// When that end closes (the starter asks it to, or the starter has ended in any way, a SIGKILL
// included) the keeper ends the child and everything below it: SIGTERM, a grace, SIGKILL. When
// the child exits by itself, what it left running is ended the same way. The keeper then exits
// with the child's exit status (0 when a signal ended it).
//
// Everything stays in the starter's process group, so the terminal's job control (Ctrl-C,
// Ctrl-Z, Ctrl-\, background writes under `stty tostop`) and a signal to the job's group reach
// the child as they reach the starter. The keeper itself ignores the signals that end a job,
// since it must outlive the starter to do its work.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace ornix {

// What the keeper writes to its report pipe: the child's process id once it is started, or the
// error number of a start that failed (then the keeper exits).
struct KeeperReport {
  enum Tag : int32_t { kStarted = 1, kFailed = 2 };
  int32_t tag = 0;
  int32_t value = 0;
};

struct KeeperPlan {
  const char* program = nullptr;  // looked up in PATH when it holds no '/'
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int streams[3] = {-1, -1, -1};  // the child's standard input, output and error; -1: inherited
  int control = -1;               // read end: its end tells the keeper to end everything
  int report = -1;                // write end, for KeeperReport
  std::chrono::milliseconds grace{2000};
};

// Runs in the forked keeper, with every signal blocked; never returns. Uses system calls only,
// since the starter may have had other threads when it forked.
[[noreturn]] void run_keeper(const KeeperPlan& plan) noexcept;

}  // namespace ornix
