#include "locator/fs_ops.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "common/utf8.h"

namespace ornix::locator_detail {
namespace {

bool has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

std::string nul_text() { return "path contains a NUL byte"; }

LocatorError io_error_text(std::string_view what, const std::filesystem::path& path, std::string_view text) {
  std::string out(what);
  out += ' ';
  out += display_path(path);
  out += ": ";
  out += text;
  return LocatorError::io(std::move(out));
}

}  // namespace

std::string display_path(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

LocatorError io_error(std::string_view what, const std::filesystem::path& path, int errnum) {
  return io_error_text(what, path, std::strerror(errnum));
}

bool metadata_readable(const std::filesystem::path& path) {
  struct stat st;
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::filesystem::path& path) {
  struct stat st;
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<LocatorError> create_dir_all(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error_text("cannot create directory", path, nul_text());
  std::error_code ec;
  std::filesystem::create_directories(path, ec);  // mkdir with 0777, less the umask
  if (ec) return io_error_text("cannot create directory", path, ec.message());
  return std::nullopt;
}

std::optional<LocatorError> create_empty_file_exclusive(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error_text("cannot create file", path, nul_text());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  const int err = errno;
  if (err == EEXIST) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::nullopt;
    return io_error_text("cannot create file", path, "something other than a regular file is in the way");
  }
  return io_error("cannot create file", path, err);
}

LocatorResult<std::string> read_utf8_file(const std::filesystem::path& path) {
  if (has_nul(path)) return io_error_text("cannot read", path, nul_text());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_error("cannot read", path, errno);
  std::string text;
  char buf[8192];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return io_error("cannot read", path, err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return io_error_text("cannot read", path, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace ornix::locator_detail
