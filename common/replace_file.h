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

// Checks, writing nothing, that write_file_replacing(path, ...) would not be refused at its
// start: the target (after links) is absent or a regular file, and its directory exists and
// this user may create files in it. Fails with the message the write would fail with. A tool
// calls it before long work, so that the work is not spent for a target that cannot take its
// result; the write can still fail (a disk that fills meanwhile).
Status check_file_replaceable(const std::string& path);

// check_file_replaceable on each path; the error has the failing path as its context.
Status check_files_replaceable(std::span<const std::string> paths);

// One file of a set written together.
struct FileContent {
  std::string path;
  std::span<const uint8_t> bytes;
};

// Writes a set of files that belong together (the outputs of one generator run): every
// target is checked first (check_files_replaceable), then each file is written in turn with
// write_file_replacing. When a write fails, the files this call has already written are
// removed (their old content goes with them), so that no run leaves new files of a set beside
// old ones for a build tool to take as current. The error has the path that failed as its
// context, and names any written file that could not be removed.
Status write_files_replacing(std::span<const FileContent> files);

}  // namespace ornix
