#include "host/output_targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/replace_file.h"

namespace ornix {

namespace {

// The refusals of an existing regular file that the write would replace without complaint.
Status check_existing_target(const std::string& target, const std::string& input_path) {
  struct stat at{};
  if (::stat(target.c_str(), &at) != 0 || !S_ISREG(at.st_mode)) return {};
  struct stat input{};
  if (!input_path.empty() && ::stat(input_path.c_str(), &input) == 0 && input.st_dev == at.st_dev &&
      input.st_ino == at.st_ino)
    return Error("the target is the input file");
  // The effective ids decide, as they do for the write itself.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return Error("the target is not writable: " + std::string(std::strerror(errno)));
  if (::geteuid() == 0 && (at.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return Error("the target is not writable: it has no write permission bit");
  return {};
}

}  // namespace

Status check_output_target(const std::string& target, const std::string& input_path) {
  ORNIX_TRY(check_existing_target(target, input_path));
  return check_file_replaceable(target, OwnershipPolicy::strict);
}

}  // namespace ornix
