// Replacing a file's whole content: the bytes go to a new file beside the target, flushed to
// disk, which is then renamed over it, so the target holds either its old content or all of
// the new, and a failed write leaves neither a partial file nor a temporary one behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/error.h"

namespace ornix {

// Whose file the new one is, where it replaces an old one.
enum class OwnershipPolicy {
  // The new file gets the old one's owner and group, so that whoever could read the old file
  // can read the new; where they cannot be given (a user who is not the old file's owner, or
  // not in its group), the write is refused. For files that may hold what only that group
  // should read (a receipt, a profile).
  strict,
  // For build outputs, which carry no secret: as `strict`, except that where this user owns
  // the old file but cannot give its group, the new file takes the group it was made with
  // (this user's, or the directory's where that directory passes its group on). A file of
  // another owner is still refused unless its owner and group can be given.
  owner_may_change_group,
};

// Writes `bytes` as the whole content of `path`.
// - A symbolic link is followed: the file it names (or would name) is replaced. A link whose
//   text does not name the file it leads to (one under /proc for an open descriptor, such as
//   /dev/stdout or /proc/self/fd/N, to a pipe, a socket or a deleted file) is not followed by
//   its text: what the kernel reaches through it decides, so a pipe there is refused as not a
//   regular file, and a regular file reached so is refused, as no name of it is known.
// - A target that exists and is not a regular file (directory, device, FIFO, socket) is
//   refused and left untouched.
// - A replaced file keeps its permission bits (read, write, execute), and its owner and group
//   as `policy` says; where they cannot be given, the write fails and the old file stays. A
//   new one gets 0666 less the umask.
// - The temporary name has a fixed length of 19 bytes, so any target name the directory can
//   hold can be written.
// Fails with the operating system's error text; creates no directories.
Status write_file_replacing(const std::string& path, std::span<const uint8_t> bytes,
                            OwnershipPolicy policy = OwnershipPolicy::strict);

// Checks, leaving nothing behind, that write_file_replacing(path, ..., policy) would not be
// refused at its start: the target (after links) is absent or a regular file, its directory
// exists and this user may create files in it, and a file made there can be given the owner
// and group that `policy` asks of it (tried on an unnamed file that vanishes when closed, or
// foretold from this process's ids where the file system has none). Fails with the message
// the write would fail with. A tool calls it before long work, so that the work is not spent
// for a target that cannot take its result; the write can still fail (a disk that fills
// meanwhile).
Status check_file_replaceable(const std::string& path, OwnershipPolicy policy = OwnershipPolicy::strict);

// check_file_replaceable on each path; the error has the failing path as its context.
Status check_files_replaceable(std::span<const std::string> paths, OwnershipPolicy policy = OwnershipPolicy::strict);

// One file of a set written together.
struct FileContent {
  std::string path;
  std::span<const uint8_t> bytes;
};

// Writes a set of files that belong together (the outputs of one generator run): every
// target is checked first (check_files_replaceable), then each file is written in turn with
// write_file_replacing, both under `policy`. When a write fails, the files this call has
// already written are removed (their old content goes with them), so that no run leaves new
// files of a set beside old ones for a build tool to take as current. The error has the path
// that failed as its context, and names any written file that could not be removed.
Status write_files_replacing(std::span<const FileContent> files, OwnershipPolicy policy = OwnershipPolicy::strict);

}  // namespace ornix
