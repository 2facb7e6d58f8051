// The command line's entry: the mode from the first argument, its work, its report and its
// exit status (0 success; 1 a file unreadable or unwritable, or proving failed; 2 a receipt
// or journal that does not decode or verify; 3 a journal that differs from the expected
// value; 101 usage errors and broken invariants).
#pragma once

namespace ornix {

// Returns the status or ends the process with it.
int host_main(int argc, char** argv);

}  // namespace ornix
