// Starts the keeper program (zkvm/host/keeper/) that a ChildProcess runs its child under. The
// program is carried in this library as bytes and executed through a descriptor, so that what
// stays above a child is that small program, not a copy of the process that started it, no
// installed file has to be found and no /proc is needed: from an anonymous in-memory file, or,
// where the system executes no such file (vm.memfd_noexec=2), from a file without a name in a
// temporary directory where files may be executed (keeper_image.h). Where a sandbox refuses
// execveat, the descriptor is executed by its path under /proc instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/error.h"

namespace ornix {

struct KeeperLaunch {
  std::string program;             // the child's program
  std::vector<std::string> args;   // its arguments after the program
  int streams[3] = {-1, -1, -1};   // the child's standard input, output and error; -1: inherited
  int control = -1;                // the control pipe's read end, for the keeper
  int report = -1;                 // the report pipe's write end, for the keeper
  std::chrono::milliseconds grace{2000};
};

// The keeper's process id. The keeper gets the descriptors named in `launch` and those this
// process does not close on exec; it starts with every signal blocked and at its default action.
Result<pid_t> launch_keeper(const KeeperLaunch& launch);

}  // namespace ornix
