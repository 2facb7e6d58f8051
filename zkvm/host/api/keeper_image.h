// The keeper program (zkvm/host/keeper/) as a file that can be executed through a descriptor:
// an anonymous in-memory file, or, where the system executes no such file
// (vm.memfd_noexec=2), a file without a name in a temporary directory.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"
#include "common/expected.h"
#include "common/owned_fd.h"

namespace ornix {

// Why an image could not be made, and whether that is this place's own refusal (another place
// may still serve) or a failure that any place would meet (out of descriptors or memory).
struct ImageFailure {
  Error why;
  bool another_may_serve = false;
};

// A read-only descriptor of the keeper's bytes, closed on exec and above the standard streams.
using KeeperImage = Expected<OwnedFd, ImageFailure>;

// The keeper in a sealed in-memory file.
KeeperImage memory_keeper_image();

// The keeper in a file of `dir` that has no name. Nothing is left in `dir`, whatever fails,
// and no open waits on what another user may have put in the file's place.
KeeperImage file_keeper_image(const std::string& dir);

// The directories tried, in this order, for a file image: TMPDIR (when absolute), /tmp,
// /var/tmp, /dev/shm.
std::vector<std::string> keeper_image_directories();

// A copy of `fd` above the standard descriptors, closed on exec, so that a started process's
// standard streams can be set up without overwriting it.
Result<OwnedFd> above_standard_streams(int fd);

}  // namespace ornix
