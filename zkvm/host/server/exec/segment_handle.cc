#include "zkvm/host/server/exec/segment_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fatal.h"

namespace ornix {
namespace {

Error os_error(const std::string& what, const std::string& path) {
  return Error(std::strerror(errno)).with_context(what + " " + path);
}

}  // namespace

Result<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error("cannot open", path);
  std::vector<uint8_t> out;
  uint8_t buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error e = os_error("cannot read", path);
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

Status write_file_bytes(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error("cannot create", path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error e = os_error("cannot write", path);
      ::close(fd);
      return e;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return os_error("cannot write", path);
  return {};
}

Result<SessionSegment> FileSegmentHandle::load() const {
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, read_file_bytes(path_));
  Result<SessionSegment> s = decode_session_segment(bytes);
  if (!s.ok()) return std::move(s).error().with_context("cannot decode segment file " + path_);
  return s;
}

Result<SessionSegment> NullSegmentHandle::load() const { fatal("not implemented"); }

SegmentCallback file_segment_callback(SegmentPath dir) {
  return [dir = std::move(dir)](SessionSegment s) -> Result<std::unique_ptr<SegmentHandle>> {
    const std::string path = segment_dir_path(dir) + "/" + std::to_string(s.index) + ".bytes";
    const std::vector<uint8_t> bytes = encode_session_segment(s);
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
