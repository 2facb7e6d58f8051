// What a starter and the keeper program (child_keeper.h) agree on: the keeper's command line
// and the report it writes back.
//
//   ornix-keeper CONTROL REPORT GRACE_MS IGNORED BLOCKED PROGRAM [ARG...]
//
// CONTROL is the descriptor number of the control pipe's read end, REPORT that of the report
// pipe's write end, both inherited. GRACE_MS is the grace between SIGTERM and SIGKILL, in
// milliseconds. IGNORED and BLOCKED are the signals that the child starts with ignored and
// blocked, as hexadecimal sets (bit n-1 for signal n, signals 1 to 64). PROGRAM is run with the
// arguments after it; it is looked up in PATH when it holds no '/'. The keeper's standard
// streams and environment are the child's.
#pragma once

#include <cstdint>

namespace ornix {

// The position of each field on the keeper's command line.
enum KeeperArg : int {
  kKeeperArgControl = 1,
  kKeeperArgReport,
  kKeeperArgGraceMs,
  kKeeperArgIgnored,
  kKeeperArgBlocked,
  kKeeperArgProgram,
};

// What the keeper writes to its report pipe: the child's process id once it is started, or the
// error number of a start that failed (then the keeper exits). The pipe ends when the child has
// executed its program, or has failed to.
struct KeeperReport {
  enum Tag : int32_t { kStarted = 1, kFailed = 2 };
  int32_t tag = 0;
  int32_t value = 0;
};

// The bit of signal `sig` (1 to 64) in a signal set of the command line.
constexpr uint64_t signal_bit(int sig) { return uint64_t{1} << (sig - 1); }

}  // namespace ornix
