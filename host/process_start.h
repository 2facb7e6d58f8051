// What the process sets up before the command line runs: valid standard streams, SIGPIPE
// ignored, the stack-overflow guard and the out-of-memory handler. No thread exists yet when it runs.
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

// Makes a failed memory allocation on any thread end the process with "out of memory: " and a
// description on standard error and status 1, instead of an abort on an uncaught exception.
// Report lines still buffered are not written: the process may be inside the output library.
void install_out_of_memory_handler();

}  // namespace ornix
