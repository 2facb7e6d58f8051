#include "zkvm/host/api/keeper_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/dir_entries.h"
#include "zkvm/host/api/io_error.h"

extern "C" const unsigned char ornix_keeper_image_begin[];
extern "C" const unsigned char ornix_keeper_image_end[];

namespace ornix {
namespace {

// Out of descriptors or memory: every other place would fail the same way.
bool out_of_resources(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

ImageFailure failure(int err, bool another_may_serve) { return {os_error(err), another_may_serve}; }

Status write_keeper_bytes(int fd) {
  const unsigned char* at = ornix_keeper_image_begin;
  while (at < ornix_keeper_image_end) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(ornix_keeper_image_end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return os_error(n < 0 ? errno : EIO);
    at += n;
  }
  return {};
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes every name that the file open at `fd` still has in `dir` (someone who may write to
// `dir` can have renamed it there), and nothing else.
void remove_names_of(int fd, const std::string& dir) {
  struct stat own{};
  if (::fstat(fd, &own) != 0 || own.st_nlink == 0) return;
  const OwnedFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() < 0) return;
  for_each_dir_entry(d.get(), [&](const char* name) {
    struct stat st{};
    if (::fstatat(d.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && same_file(st, own))
      ::unlinkat(d.get(), name, 0);
  });
}

}  // namespace

Result<OwnedFd> above_standard_streams(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return os_error(errno);
  return OwnedFd(copy);
}

KeeperImage memory_keeper_image() {
  // Newer kernels ask whether the file may be executed; older ones know no such flag. Where the
  // system allows no executable in-memory file (vm.memfd_noexec=2), this fails with EACCES.
  constexpr unsigned kMayExecute = 0x0010;  // MFD_EXEC
  int raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMayExecute);
  if (raw < 0 && errno == EINVAL) raw = ::memfd_create("ornix-keeper", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  // Refused (or unknown to this kernel): a file image may serve. Any other failure is the error.
  if (raw < 0) return failure(errno, errno == EACCES || errno == EPERM || errno == ENOSYS);
  const OwnedFd made(raw);
  auto fd = above_standard_streams(made.get());
  if (!fd) return ImageFailure{std::move(fd).error(), false};
  if (Status written = write_keeper_bytes(fd->get()); !written.ok()) return ImageFailure{std::move(written).error(), false};
  if (::fcntl(fd->get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
    return failure(errno, false);
  return std::move(*fd);
}

// The file is made under a fresh name and opened a second time, for reading only, since a file
// open for writing cannot be executed. Whoever may write to `dir` may meanwhile have put
// something else under that name, so the second open neither follows a link nor waits (as it
// would on a FIFO), and what it opened must be the file just made before its name is removed.
// The bytes are then written through the first descriptor, which is closed. What is left is
// the read-only descriptor of a file that only it holds.
KeeperImage file_keeper_image(const std::string& dir) {
  std::string name = dir + "/.ornix-keeper-XXXXXX";
  const OwnedFd writer(::mkostemp(name.data(), O_CLOEXEC));
  if (writer.get() < 0) return failure(errno, !out_of_resources(errno));
  const auto give_up = [&](ImageFailure f) {
    remove_names_of(writer.get(), dir);
    return f;
  };
  OwnedFd reader(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (reader.get() < 0) return give_up(failure(errno, !out_of_resources(errno)));
  struct stat made{}, opened{};
  if (::fstat(writer.get(), &made) != 0 || ::fstat(reader.get(), &opened) != 0) return give_up(failure(errno, false));
  const ImageFailure replaced{Error("the file made in " + dir + " was replaced while it was made"), true};
  if (!S_ISREG(opened.st_mode) || !same_file(made, opened)) return give_up(replaced);
  ::unlink(name.c_str());
  // The name removed may not have been the file's any more: then it still has one.
  if (::fstat(writer.get(), &made) != 0 || made.st_nlink != 0) return give_up(replaced);
  if (Status written = write_keeper_bytes(writer.get()); !written.ok())
    return ImageFailure{std::move(written).error(), true};
  if (::fchmod(writer.get(), 0700) != 0) return failure(errno, true);
  auto fd = above_standard_streams(reader.get());
  if (!fd) return ImageFailure{std::move(fd).error(), false};
  return std::move(*fd);
}

std::vector<std::string> keeper_image_directories() {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TMPDIR"); t != nullptr && t[0] == '/') dirs.emplace_back(t);
  for (const char* d : {"/tmp", "/var/tmp", "/dev/shm"}) dirs.emplace_back(d);
  return dirs;
}

}  // namespace ornix
