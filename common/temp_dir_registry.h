// Temporary directories that must not outlive their process. Their owner removes them as
// usual; the registry removes those still registered when the process ends by a way that
// skips their owner: SIGINT, SIGTERM or SIGHUP (while they have their default action), exit(),
// and the fatal stops that call remove_registered_temp_dirs.
#pragma once

#include <string>

namespace ornix {

// Registers a directory for the life of the object. The first registration of a process
// installs the signal handlers and the exit hook. A path longer than the table holds, or a
// full table, registers nothing: the directory is then removed by its owner only.
class TempDirRegistration {
 public:
  explicit TempDirRegistration(const std::string& path);
  ~TempDirRegistration();
  TempDirRegistration(const TempDirRegistration&) = delete;
  TempDirRegistration& operator=(const TempDirRegistration&) = delete;

 private:
  int slot_ = -1;
};

// Removes every directory that this process has registered, with the entries in it (files,
// and directories that are empty). Async-signal-safe, so that signal handlers and fatal stops
// can call it; a forked child never removes its parent's directories.
void remove_registered_temp_dirs() noexcept;

}  // namespace ornix
