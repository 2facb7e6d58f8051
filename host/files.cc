#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace ornix {

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Status write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

// "dir/.name.tmp-<random>" beside `path`.
std::string temporary_name_beside(const std::string& path, uint64_t salt) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(salt));
  return dir + "." + base + suffix;
}

}  // namespace

Result<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_bytes) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return os_error(errno);
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  const auto too_large = [&] {
    return Error("the file holds more than " + std::to_string(max_bytes) + " bytes");
  };
  std::vector<uint8_t> out;
  if (S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
    out.reserve(static_cast<size_t>(st.st_size));
  }
  // Read in chunks until the end: the size may change while reading, and pipes have none.
  std::vector<uint8_t> chunk(1 << 16);
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    if (out.size() + static_cast<uint64_t>(n) > max_bytes) return too_large();
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
  return out;
}

Status write_file_atomically(const std::string& path, std::span<const uint8_t> bytes) {
  std::random_device random;
  std::string tmp;
  Fd file;
  for (int attempt = 0; file.fd < 0; ++attempt) {
    const uint64_t salt = (uint64_t{random()} << 32) ^ random() ^ static_cast<uint64_t>(::getpid());
    tmp = temporary_name_beside(path, salt);
    file.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0 && (errno != EEXIST || attempt == 16)) return os_error(errno);
  }
  const auto fail = [&](int err) -> Status {
    ::unlink(tmp.c_str());
    return os_error(err);
  };
  if (Status s = write_all(file.fd, bytes); !s) {
    ::unlink(tmp.c_str());
    return s;
  }
  if (::fsync(file.fd) != 0) return fail(errno);
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) return fail(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

std::vector<uint8_t> words_to_le_bytes(std::span<const uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i)
    for (size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
  return out;
}

std::vector<uint32_t> le_bytes_to_words(std::span<const uint8_t> bytes) {
  std::vector<uint32_t> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 | uint32_t{bytes[4 * i + 2]} << 16 |
             uint32_t{bytes[4 * i + 3]} << 24;
  return out;
}

}  // namespace ornix
