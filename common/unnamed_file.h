// Files without a name (Linux O_TMPFILE): such a file vanishes with its last descriptor, so a
// process killed while it writes one leaves nothing behind, and it gets a name only once it
// is complete.
#pragma once

#include <sys/types.h>

#include <string>

namespace ornix {

// Opens a new unnamed file in `dir` ("" for the working directory) with `access` (O_WRONLY
// or O_RDWR) and the permission bits `mode` less the umask. Returns the descriptor, or -1 with
// errno set, also where the file system has no unnamed files (EOPNOTSUPP, EISDIR, EINVAL).
int open_unnamed_file(const std::string& dir, int access, mode_t mode);

// Links the unnamed file open on `fd` under `path`, which must not exist yet. Returns 0, or
// -1 with errno set.
int link_unnamed_file(int fd, const std::string& path);

}  // namespace ornix
