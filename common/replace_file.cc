#include "common/replace_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "common/temp_dir_registry.h"
#include "common/unnamed_file.h"

namespace ornix {

namespace {

Error os_error(int err) { return Error(std::strerror(err)); }

constexpr const char* kNotRegularFile = "the target exists and is not a regular file";

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The directory part of `path` with its final slash ("" for a bare name).
std::string dir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path that the write replaces, after following symbolic links, and the identity, mode,
// owner and group of the file found there (none when nothing is there yet).
struct Existing {
  dev_t dev;
  ino_t ino;
  mode_t mode;
  uid_t uid;
  gid_t gid;
};
struct Target {
  std::string path;
  std::optional<Existing> existing;
};

Result<Target> resolve_target(std::string path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path walk
  for (int links = 0;; ++links) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return Target{std::move(path), std::nullopt};
      return os_error(errno);
    }
    if (!S_ISLNK(st.st_mode))
      return Target{std::move(path), Existing{st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid}};
    if (links == kMaxLinks) return os_error(ELOOP);
    std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return os_error(errno);
    if (static_cast<size_t>(n) >= link.size()) return Error("the symbolic link changed while it was read");
    link.resize(static_cast<size_t>(n));
    path = link.front() == '/' ? link : dir_of(path) + link;
  }
}

// resolve_target follows each link by its text; the kernel follows the links under /proc for
// open descriptors (/dev/stdout, /proc/self/fd/N) to the open file itself, whose text may name
// nothing ("pipe:[N]", "socket:[N]", "/path (deleted)"). Where the kernel reaches another file
// through `path` than the walk found at `target`, the file the kernel reaches decides: it is
// refused as any target of its type would be, and a regular file as one the write cannot name
// (by the text, the write would create a file elsewhere).
Status agrees_with_kernel(const std::string& path, const Target& target) {
  struct stat st{};
  const bool reached = ::stat(path.c_str(), &st) == 0;
  if (!reached && !target.existing) return {};
  if (reached && target.existing && st.st_dev == target.existing->dev && st.st_ino == target.existing->ino) return {};
  if (!reached) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error(kNotRegularFile);
  return Error("the target is reached through a link whose text does not name it");
}

Status write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return Error("failed to write whole buffer");
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

// "<dir>/.ornix-<12 hex digits>": 19 bytes whatever the target's name.
std::string temporary_name_in(const std::string& dir) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[20];
  std::snprintf(name, sizeof name, ".ornix-%012llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return dir + name;
}

Error owner_refused(int err) {
  return Error("cannot give the new file the owner and group of the file it replaces: " +
               std::string(std::strerror(err)));
}

// The replaced file's owner and group on the new file `fd`, so that whoever could read the old
// one can read the new; where they cannot be given, the write fails and the old file stays,
// unless `policy` lets this user's own file take the group the new file was made with.
Status keep_owner(int fd, const Existing& old, OwnershipPolicy policy) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_error(errno);
  if (st.st_uid == old.uid && st.st_gid == old.gid) return {};
  if (::fchown(fd, old.uid, old.gid) == 0) return {};
  const int err = errno;
  if (policy == OwnershipPolicy::owner_may_change_group && st.st_uid == old.uid) return {};
  return owner_refused(err);
}

// Whether this process may give files any owner and group (CAP_CHOWN).
bool may_give_any_owner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
}

bool in_my_groups(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = ::getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// keep_owner's outcome for a file made in `dir`, foretold from this process's ids where no
// file can be tried: a new file gets the effective user and the effective group (the
// directory's group where the directory passes it on), and an owner may give its file only a
// group it is in.
Status foretell_keep_owner(const std::string& dir, const Existing& old, OwnershipPolicy policy) {
  struct stat d{};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0) return os_error(errno);
  const uid_t uid = ::geteuid();
  const gid_t gid = (d.st_mode & S_ISGID) != 0 ? d.st_gid : ::getegid();
  if (uid == old.uid && gid == old.gid) return {};
  if (may_give_any_owner() || (uid == old.uid && in_my_groups(old.gid))) return {};
  if (policy == OwnershipPolicy::owner_may_change_group && uid == old.uid) return {};
  return owner_refused(EPERM);
}

// Whether a file made in `dir` can be given what keep_owner asks of it: tried on an unnamed
// file, which vanishes when closed, so the kernel itself answers; foretold where the file
// system has no unnamed files.
Status check_owner_can_be_kept(const std::string& dir, const Existing& old, OwnershipPolicy policy) {
  Fd trial;
  trial.fd = open_unnamed_file(dir, O_WRONLY, 0600);
  if (trial.fd >= 0) return keep_owner(trial.fd, old, policy);
  return foretell_keep_owner(dir, old, policy);
}

// The new content on `fd`: the replaced file's owner, group (as `policy` says) and permission
// bits, every byte, flushed to disk.
Status write_contents(int fd, const Target& target, std::span<const uint8_t> bytes, OwnershipPolicy policy) {
  if (target.existing) {
    ORNIX_TRY(keep_owner(fd, *target.existing, policy));
    if (::fchmod(fd, target.existing->mode & 0777) != 0) return os_error(errno);
  }
  ORNIX_TRY(write_all(fd, bytes));
  if (::fsync(fd) != 0) return os_error(errno);
  return {};
}

// Closes the descriptor of the temporary `tmp` and renames it over the target; the temporary
// is removed when either fails.
Status close_and_rename(Fd& file, const std::string& tmp, const Target& target) {
  Status st;
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) st = os_error(errno);
  if (st.ok() && ::rename(tmp.c_str(), target.path.c_str()) != 0) st = os_error(errno);
  if (!st.ok()) ::unlink(tmp.c_str());
  return st;
}

// The bytes go to an unnamed file, which gets a temporary name only once it is complete on
// disk and is renamed over the target at once; a process killed while writing leaves nothing.
// None where the file system cannot make or link unnamed files.
std::optional<Status> write_unnamed_then_rename(const Target& target, std::span<const uint8_t> bytes,
                                                OwnershipPolicy policy) {
  Fd file;
  file.fd = open_unnamed_file(dir_of(target.path), O_WRONLY, 0666);
  if (file.fd < 0) return std::nullopt;
  ORNIX_TRY(write_contents(file.fd, target, bytes, policy));
  std::string tmp;
  for (int attempt = 0;; ++attempt) {
    tmp = temporary_name_in(dir_of(target.path));
    if (link_unnamed_file(file.fd, tmp) == 0) break;
    if (errno != EEXIST) return std::nullopt;
    if (attempt == 16) return os_error(EEXIST);
  }
  return close_and_rename(file, tmp, target);
}

// The same through a named temporary file, for file systems without unnamed files. The file
// is registered for removal while it exists under its temporary name, so that a process ended
// by a signal or exit() meanwhile leaves nothing beside the target.
Status write_temporary_then_rename(const Target& target, std::span<const uint8_t> bytes, OwnershipPolicy policy) {
  std::string tmp;
  Fd file;
  for (int attempt = 0; file.fd < 0; ++attempt) {
    tmp = temporary_name_in(dir_of(target.path));
    file.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0 && (errno != EEXIST || attempt == 16)) return os_error(errno);
  }
  const TempFileRegistration registration(tmp);
  if (Status st = write_contents(file.fd, target, bytes, policy); !st.ok()) {
    ::unlink(tmp.c_str());
    return st;
  }
  return close_and_rename(file, tmp, target);
}

// The target of a write to `path`, or the reason the write is refused before it starts.
Result<Target> replaceable_target(const std::string& path) {
  if (path.empty()) return os_error(ENOENT);
  if (path.back() == '/') return os_error(EISDIR);
  ORNIX_ASSIGN_OR_RETURN(Target target, resolve_target(path));
  ORNIX_TRY(agrees_with_kernel(path, target));
  if (target.existing && S_ISDIR(target.existing->mode)) return os_error(EISDIR);
  if (target.existing && !S_ISREG(target.existing->mode)) return Error(kNotRegularFile);
  return target;
}

}  // namespace

Status write_file_replacing(const std::string& path, std::span<const uint8_t> bytes, OwnershipPolicy policy) {
  ORNIX_ASSIGN_OR_RETURN(const Target target, replaceable_target(path));
  if (std::optional<Status> written = write_unnamed_then_rename(target, bytes, policy)) return std::move(*written);
  return write_temporary_then_rename(target, bytes, policy);
}

Status check_file_replaceable(const std::string& path, OwnershipPolicy policy) {
  ORNIX_ASSIGN_OR_RETURN(const Target target, replaceable_target(path));
  // The new file is made in the target's directory, which this user must be able to add
  // entries to (the effective ids decide, as they do for the write). The directory's path
  // keeps its final slash, so that a missing one, or a file, fails as in the write.
  const std::string dir = dir_of(target.path);
  if (::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return os_error(errno);
  if (target.existing) return check_owner_can_be_kept(dir, *target.existing, policy);
  return {};
}

Status check_files_replaceable(std::span<const std::string> paths, OwnershipPolicy policy) {
  for (const std::string& path : paths)
    if (Status st = check_file_replaceable(path, policy); !st.ok()) return std::move(st).error().with_context(path);
  return {};
}

Status write_files_replacing(std::span<const FileContent> files, OwnershipPolicy policy) {
  std::vector<std::string> paths;
  for (const FileContent& f : files) paths.push_back(f.path);
  ORNIX_TRY(check_files_replaceable(paths, policy));
  for (size_t i = 0; i < files.size(); ++i) {
    Status st = write_file_replacing(files[i].path, files[i].bytes, policy);
    if (st.ok()) continue;
    Error error = std::move(st).error().with_context(files[i].path);
    // A written path that is a symbolic link keeps the link; the file it names goes.
    std::string left;
    for (size_t j = 0; j < i; ++j) {
      Result<Target> written = resolve_target(files[j].path);
      if (written.ok() && ::unlink(written->path.c_str()) == 0) continue;
      const std::string why = written.ok() ? std::strerror(errno) : written.error().to_string();
      left += "; " + files[j].path + " could not be removed: " + why;
    }
    if (left.empty()) return error;
    return Error(error.to_string() + left);
  }
  return {};
}

}  // namespace ornix
