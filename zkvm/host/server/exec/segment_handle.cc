/*
 * Stores encoded segments in files and reads them back. file_segment_callback encodes each
 * segment; for a temporary directory it writes the bytes to a file with no name whose descriptor
 * the returned FileSegmentHandle keeps, and otherwise it writes them to "<index>.bytes" by name. A
 * process-wide atomic count caps those held descriptors at a quarter of the open-file limit.
 * take_descriptor reserves a slot before a held file is written, and give_back_descriptor releases
 * it on failure or when the handle is destroyed. load reads through the held descriptor when there
 * is one and by path otherwise, then decodes.
 */
#include "zkvm/host/server/exec/segment_handle.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/fatal.h"
#include "common/unnamed_file.h"

namespace ornix {
namespace {

// Reads errno, so it has to be called right after the failing call, before anything else can
// change errno.
Error os_error(const std::string& what, const std::string& path) {
  return Error(std::strerror(errno)).with_context(what + " " + path);
}

// The whole content of the open file `fd`, read from its start.
Result<std::vector<uint8_t>> read_all(int fd, const std::string& path) {
  std::vector<uint8_t> out;
  struct stat st{};
  // The size only sets the first allocation; the loop still reads to end of file, so a failed
  // fstat or a size of zero just means nothing is reserved.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  for (;;) {
    // pread at an offset equal to the bytes read so far reads from the start whatever the
    // descriptor's position is. This matters for a held file, whose position is at its end after
    // write_held_file wrote it.
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()));
    // An interrupted read is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("cannot read", path);
    if (n == 0) return out;
    out.insert(out.end(), buf, buf + n);
  }
}

Status write_all(int fd, std::span<const uint8_t> bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked; the loop resumes after those already taken until
    // every byte is written.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("cannot write", path);
    done += static_cast<size_t>(n);
  }
  return {};
}

// Descriptors held open by segment handles: at most a quarter of the process's limit, so that
// a run of many small segments leaves the process descriptors for everything else.
std::atomic<int64_t> g_held_descriptors{0};

// Example: a soft limit of 1024 gives 256 held descriptors, and an unlimited one gives 65536. If
// the limit cannot be read the budget is 0, so no descriptor is held and every segment goes to a
// named file.
int64_t descriptor_budget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return int64_t{1} << 16;
  return static_cast<int64_t>(limit.rlim_cur / 4);
}

bool take_descriptor() {
  // fetch_add returns the count before this slot. With a budget of 256, the call that sees 255 is
  // granted, and the next one, seeing 256, is taken back at once.
  if (g_held_descriptors.fetch_add(1, std::memory_order_relaxed) < descriptor_budget()) return true;
  g_held_descriptors.fetch_sub(1, std::memory_order_relaxed);
  return false;
}

void give_back_descriptor() { g_held_descriptors.fetch_sub(1, std::memory_order_relaxed); }

// The bytes in a file of the temporary directory that has no name once this returns: an
// unnamed file, or where the file system has none a named one unlinked after its write. The
// descriptor is returned open for reading.
Result<int> write_held_file(const std::string& dir, const std::string& path, std::span<const uint8_t> bytes) {
  bool named = false;
  // A negative result sends the write to the named path instead.
  int fd = open_unnamed_file(dir, O_RDWR, 0666);
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return os_error("cannot create", path);
    named = true;
  }
  Status written = write_all(fd, bytes, path);
  // The name is removed whether or not the write succeeded, so neither path leaves a named file
  // behind; the open descriptor still reaches the data.
  if (named) ::unlink(path.c_str());
  if (!written.ok()) {
    ::close(fd);
    return std::move(written).error();
  }
  // The descriptor's position is at the end of the written bytes; load reads it with pread, which
  // ignores the position.
  return fd;
}

}  // namespace

Result<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error("cannot open", path);
  Result<std::vector<uint8_t>> out = read_all(fd, path);
  ::close(fd);
  return out;
}

Status write_file_bytes(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error("cannot create", path);
  Status written = write_all(fd, bytes, path);
  // A failed close can report a write that failed late. It is reported only when the writes
  // themselves succeeded, so the first error wins.
  if (::close(fd) != 0 && written.ok()) return os_error("cannot write", path);
  return written;
}

FileSegmentHandle::FileSegmentHandle(std::string path, SegmentPath dir, int fd)
    : path_(std::move(path)), dir_(std::move(dir)), fd_(fd) {}

// A handle made without a descriptor took no slot of the budget, so only a handle that holds one
// gives a slot back.
FileSegmentHandle::~FileSegmentHandle() {
  if (fd_ < 0) return;
  ::close(fd_);
  give_back_descriptor();
}

Result<SessionSegment> FileSegmentHandle::load() const {
  // Held files have no name to reopen and are read through the descriptor; named files are opened
  // by path on each load.
  Result<std::vector<uint8_t>> bytes = fd_ >= 0 ? read_all(fd_, path_) : read_file_bytes(path_);
  if (!bytes.ok()) return std::move(bytes).error();
  Result<SessionSegment> s = decode_session_segment(*bytes);
  if (!s.ok()) return std::move(s).error().with_context("cannot decode segment file " + path_);
  return s;
}

Result<SessionSegment> NullSegmentHandle::load() const { fatal("not implemented"); }

// The directory is captured once and copied into every handle, so each handle keeps the directory
// alive.
SegmentCallback file_segment_callback(SegmentPath dir) {
  return [dir = std::move(dir)](SessionSegment s) -> Result<std::unique_ptr<SegmentHandle>> {
    const std::string dir_path = segment_dir_path(dir);
    // E.g. segment 3 in "/tmp/run" goes to "/tmp/run/3.bytes".
    const std::string path = dir_path + "/" + std::to_string(s.index) + ".bytes";
    const std::vector<uint8_t> bytes = encode_session_segment(s);
    // Only a temporary directory gets held files, and the && order means a slot is reserved only
    // in that case. Without a slot, the segment falls through to a named file.
    if (std::holds_alternative<std::shared_ptr<TempDir>>(dir) && take_descriptor()) {
      Result<int> fd = write_held_file(dir_path, path, bytes);
      if (!fd.ok()) {
        // The slot reserved above is released because no handle will own it.
        give_back_descriptor();
        return std::move(fd).error();
      }
      return std::unique_ptr<SegmentHandle>(std::make_unique<FileSegmentHandle>(path, dir, *fd));
    }
    ORNIX_TRY(write_file_bytes(path, bytes));
    return std::unique_ptr<SegmentHandle>(std::make_unique<FileSegmentHandle>(path, dir));
  };
}

SegmentCallback null_segment_callback() {
  return [](SessionSegment) -> Result<std::unique_ptr<SegmentHandle>> {
    return std::unique_ptr<SegmentHandle>(std::make_unique<NullSegmentHandle>());
  };
}

}  // namespace ornix
