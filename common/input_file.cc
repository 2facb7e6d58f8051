/*
 * Reads only regular files, through read(2), retrying on EINTR and turning errno into an Error
 * with strerror's text. read_all runs read_exactly, which treats an early end against the size
 * seen at open as a changed file, and then expect_end. read_whole_file ignores that size except as
 * the buffer's start and reads until read returns 0.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ornix {

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }
Error file_changed() { return Error("the file changed size while it was read"); }

}  // namespace

Result<InputFile> InputFile::open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; it is refused
  // below, and it changes nothing for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return os_error(errno);
  // The object owns fd from here, so every early return below closes it through the destructor.
  InputFile file(fd, 0);
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("not a regular file");
  file.size_ = static_cast<uint64_t>(st.st_size);
  return file;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status InputFile::read_exactly(std::span<uint8_t> out) {
  while (!out.empty()) {
    const ssize_t n = ::read(fd_, out.data(), out.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // End of file before `out` is full: the file is shorter than it was when opened.
    if (n == 0) return file_changed();
    out = out.subspan(static_cast<size_t>(n));
  }
  return {};
}

Result<size_t> InputFile::read_some(std::span<uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(fd_, out.data(), out.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return os_error(errno);
  }
}

Status InputFile::expect_end() {
  uint8_t more;
  for (;;) {
    const ssize_t n = ::read(fd_, &more, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    // Any byte past size() means the file grew.
    if (n > 0) return file_changed();
    return {};
  }
}

Status InputFile::read_all(std::span<uint8_t> out) {
  ORNIX_TRY(read_exactly(out));
  return expect_end();
}

Result<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_bytes) {
  ORNIX_ASSIGN_OR_RETURN(InputFile file, InputFile::open(path));
  const auto too_large = [&] { return Error("the file holds more than " + std::to_string(max_bytes) + " bytes"); };
  if (file.size() > max_bytes) return too_large();
  // One byte past the limit is room enough to tell that the content goes beyond it.
  const uint64_t room = max_bytes + 1;
  // With max_bytes 1000000 and a reported size of 0, the buffer starts at min(1000001, max(1,
  // 4096)) = 4096; with a reported size of 10000, it starts at 10001.
  std::vector<uint8_t> out(static_cast<size_t>(std::min(room, std::max<uint64_t>(file.size() + 1, 4096))));
  size_t filled = 0;
  for (;;) {
    if (filled == out.size()) {
      // A full buffer of max_bytes+1 bytes proves the content passes the limit. Otherwise the
      // buffer doubles, capped at room: 4096 becomes 8192.
      if (filled == room) return too_large();
      out.resize(static_cast<size_t>(std::min<uint64_t>(room, uint64_t{2} * out.size())));
    }
    ORNIX_ASSIGN_OR_RETURN(const size_t n, file.read_some(std::span(out).subspan(filled)));
    // A read of 0 bytes is the end of the file.
    if (n == 0) break;
    filled += n;
  }
  out.resize(filled);
  return out;
}

}  // namespace ornix
