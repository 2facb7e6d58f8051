/*
 * Writes a profile's bytes to a hidden, randomly named temporary file in the target's directory,
 * then flushes and closes it and renames it onto the target. temp_name builds the candidate names
 * and write_all loops over short and interrupted writes. write_file_replacing combines them and
 * removes the temporary on any failure.
 */
#include "zkvm/host/server/exec/profiler/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ornix::profiler {

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

// Writes every byte, continuing partial writes and retrying interrupted ones.
Status write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return Error("failed to write whole buffer");
    done += size_t(n);
  }
  return {};
}

std::string temp_name(const std::string& path) {
  // Each thread seeds its own generator once, so threads writing at the same time share no
  // generator state.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const size_t slash = path.rfind('/');
  // For "out/p.pb" the directory is "out/" and the base is "p.pb", which gives "out/.p.pb.<16 hex
  // digits>.tmp". A path with no slash puts the temporary in the current directory.
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(rng()));
  return dir + "." + base + suffix + ".tmp";
}

}  // namespace

Status write_file_replacing(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty()) return os_error(ENOENT);
  if (path.back() == '/') return os_error(EISDIR);
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail when the name already exists. Only that collision is retried, with a
  // fresh name, up to 16 times; any other error returns at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temp_name(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return os_error(errno);
  }
  if (fd < 0) return os_error(EEXIST);

  Status st = write_all(fd, bytes);
  // The data is flushed before the rename, so the file reaches storage before it takes the
  // target's name.
  if (st.ok() && ::fsync(fd) != 0) st = os_error(errno);
  if (::close(fd) != 0 && st.ok()) st = os_error(errno);
  if (st.ok() && ::rename(temp.c_str(), path.c_str()) != 0) st = os_error(errno);
  // Rename is the last step, so on any failure the target is untouched and only the temporary
  // needs removing.
  if (!st.ok()) ::unlink(temp.c_str());
  return st;
}

}  // namespace ornix::profiler
