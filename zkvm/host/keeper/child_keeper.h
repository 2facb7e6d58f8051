// The keeper of a started child: a small program of its own, executed by the starter (never a
// copy of it), that starts the child and stays its parent. It is a child subreaper, so what the
// child starts and leaves behind becomes its own, and it holds the read end of a pipe whose only
// write end the starter holds. When that end closes (the starter asks it to, or the starter has
// ended in any way, a SIGKILL included) the keeper ends the child and everything below it:
// SIGTERM, a grace, SIGKILL. When the child exits by itself, what it left running is ended the
// same way. The keeper reaps all of it, then exits with the child's exit status (0 when a signal
// ended it).
//
// Everything stays in the starter's process group, so the terminal's job control (Ctrl-C,
// Ctrl-Z, Ctrl-\, background writes under `stty tostop`) and a signal to the job's group reach
// the child as they reach the starter. The keeper shares the job's fate: it ignores and blocks
// what the starter was started with ignored and blocked (SIGCHLD aside, which it needs), and it
// ignores the signals that end a job besides, since it must outlive the starter to do its work.
// The child starts with the dispositions and the signal mask that the starter was started with.
// The teardown is bounded in time: what cannot be ended within a few seconds after the grace
// (a process the keeper may not signal) is left as it is.
#pragma once

#include <cstdint>

namespace ornix {

struct KeeperPlan {
  const char* program = nullptr;  // looked up in PATH when it holds no '/'
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int control = -1;          // read end: its end tells the keeper to end everything
  int report = -1;           // write end, for KeeperReport
  int64_t grace_ms = 2000;   // between SIGTERM and SIGKILL
  uint64_t ignored = 0;      // signals the child starts ignoring (signal_bit)
  uint64_t blocked = 0;      // signals the child starts blocking
};

// Runs the keeper, started with every signal blocked and at its default action; never returns.
[[noreturn]] void run_keeper(const KeeperPlan& plan) noexcept;

// Executes `program` as execvp would, but a file that the system refuses as a program (ENOEXEC)
// is not handed to a shell: its error is returned. Returns only on failure, with the error
// number.
int execute_without_shell(const char* program, char* const* argv, char* const* envp) noexcept;

}  // namespace ornix
