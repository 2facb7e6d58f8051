// Replacing a file's whole content: the bytes go to a new file beside the target, flushed to
// disk, which is then renamed over it, so the target holds either its old content or all of
// the new, and a failed write leaves neither a partial file nor a temporary one behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/error.h"

namespace ornix {

// Writes `bytes` as the whole content of `path`.
// - A symbolic link is followed: the file it names (or would name) is replaced.
// - A target that exists and is not a regular file (directory, device, FIFO, socket) is
//   refused and left untouched.
// - A replaced file keeps its permission bits (read, write, execute), its owner and its
//   group; where the owner or group cannot be given to the new file (a user who is not the
//   old file's owner), the write fails and the old file stays. A new one gets 0666 less the
//   umask.
// - The temporary name has a fixed length of 19 bytes, so any target name the directory can
//   hold can be written.
// Fails with the operating system's error text; creates no directories.
Status write_file_replacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace ornix
