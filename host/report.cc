/*
 * Writes report and error lines, and checks at exit that the report really reached standard
 * output.
 */
#include "host/report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ornix {

void report_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void error_line(std::string_view line) {
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void exit_host(int status) {
  // Cleared so that a failure that sets no error code reads "output error", not an old code.
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  // Only a success becomes status 1; a failure status stays as it is.
  if (failed && status == 0) {
    const int err = errno;
    error_line("write report failed: " + std::string(err ? std::strerror(err) : "output error"));
    status = 1;
  }
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace ornix
