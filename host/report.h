// The host's two output streams: report lines on standard output, failures and warnings on
// standard error. Standard output is flushed before anything goes to standard error, so the
// two keep their order when they are captured together.
#pragma once

#include <string_view>

namespace ornix {

// One report line (a newline is added).
void report_line(std::string_view line);
// One line on standard error, after flushing standard output.
void error_line(std::string_view line);

// Ends the process with `status` after flushing standard output. A report that could not be
// written turns a success into status 1 with "write report failed: " on standard error.
[[noreturn]] void exit_host(int status);

}  // namespace ornix
