// Checks of the files a proving run writes (the receipt, the guest profile), made before the
// proof starts, so that no proof is spent on a target that would be refused and no input is
// replaced by its own receipt.
#pragma once

#include <string>

#include "common/error.h"

namespace ornix {

// Refuses `target` when it is the same file as `input_path` (same device and inode, through
// any links; pass "" when there is no input file), when it is an existing regular file that
// this user may not write, or when the write itself would refuse it at its start
// (check_file_replaceable under the strict ownership policy: a target that is not a regular
// file, such as a pipe behind /dev/stdout, a missing or unwritable directory, an owner and
// group that cannot be given to the new file), with the message the write would give. Not
// writable means access(W_OK) fails (for the effective ids); the superuser, whom access()
// lets write anything, may not write a file that has no write permission bit.
Status check_output_target(const std::string& target, const std::string& input_path);

}  // namespace ornix
