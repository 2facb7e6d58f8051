// For test children: makes the process's later opens of unnamed files (O_TMPFILE) fail with
// EOPNOTSUPP, as on a file system that has none, through a seccomp filter that cannot be
// undone. Returns false where the filter cannot be installed.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>

#include <cerrno>

#include "common/tests/refuse_call.h"

namespace ornix::testing {

inline bool refuse_unnamed_files() { return refuse_call(__NR_openat, EOPNOTSUPP, O_TMPFILE & ~O_DIRECTORY); }

}  // namespace ornix::testing
