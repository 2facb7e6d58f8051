// Handles of a session's stored segments, and the segment callbacks that make them: the local
// prover stores each segment in a file of the segment directory, dev mode discards it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/error.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/segment.h"

namespace ornix {

class SegmentHandle {
 public:
  virtual ~SegmentHandle() = default;
  virtual Result<SessionSegment> load() const = 0;
};

// A segment file; the handle keeps a share of its directory, so the file lives as long as it.
// In a temporary directory the handle holds the file open and the file has no name, so that
// nothing of it survives the process, however it ends.
class FileSegmentHandle final : public SegmentHandle {
 public:
  // `fd` is the open file that the handle takes over, or -1 for a named file read by path.
  FileSegmentHandle(std::string path, SegmentPath dir, int fd = -1);
  ~FileSegmentHandle() override;
  FileSegmentHandle(const FileSegmentHandle&) = delete;
  FileSegmentHandle& operator=(const FileSegmentHandle&) = delete;
  Result<SessionSegment> load() const override;
  // The file's name in its directory; for an unnamed file the name it would have.
  const std::string& path() const { return path_; }
  bool unnamed() const { return fd_ >= 0; }

 private:
  std::string path_;
  SegmentPath dir_;
  int fd_ = -1;
};

// A discarded segment; loading it is a broken invariant ("not implemented").
class NullSegmentHandle final : public SegmentHandle {
 public:
  Result<SessionSegment> load() const override;
};

// Called on the segment thread once per segment, in index order.
using SegmentCallback = std::function<Result<std::unique_ptr<SegmentHandle>>(SessionSegment)>;

// Writes "<index>.bytes" in the directory (the byte form) and returns its FileSegmentHandle.
// In a shared temporary directory the file is unnamed (or unlinked once written) and its
// handle holds it open, as long as the handles hold no more than a quarter of the process's
// descriptor limit; beyond that files keep their names until the directory goes.
SegmentCallback file_segment_callback(SegmentPath dir);
// Returns a NullSegmentHandle for every segment.
SegmentCallback null_segment_callback();

// Reads a whole file, and creates or truncates one with the given bytes (mode 0666 less umask).
Result<std::vector<uint8_t>> read_file_bytes(const std::string& path);
Status write_file_bytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace ornix
