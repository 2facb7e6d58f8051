// What the process sets up before the command line runs: valid standard streams, SIGPIPE
// ignored and the stack-overflow guard. No thread exists yet when it runs.
#pragma once

namespace ornix {

// Reopens each closed standard stream (0, 1, 2) on "/dev/null", so no file the host opens
// later takes its number, and ignores SIGPIPE, so a closed pipe is a write error instead of a
// silent death.
void make_standard_streams_valid();

// Installs an alternate signal stack and a SIGSEGV/SIGBUS handler for the calling thread: a
// fault in the guard area below the thread's stack prints "fatal: thread '<name>' has
// overflowed its stack" and ends the process with status 101; any other fault is re-raised
// with the default action.
void install_stack_overflow_guard();

}  // namespace ornix
