#include "common/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ornix {

int open_unnamed_file(const std::string& dir, int access, mode_t mode) {
  return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | access | O_CLOEXEC, mode);
}

int link_unnamed_file(int fd, const std::string& path) {
  // Through /proc, which needs no privilege; AT_EMPTY_PATH (which may) where /proc is missing.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

}  // namespace ornix
