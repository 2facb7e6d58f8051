// Temporary directories and files that must not outlive their process. Their owner removes
// them as usual; the registry removes those still registered when the process ends by a way
// that skips their owner: SIGINT, SIGTERM or SIGHUP (while they have their default action), exit(), and
// the fatal stops that call clean_up_at_process_end.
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

// The same for a temporary file, e.g. one written beside its target before it is renamed over
// it: removed alone. Its owner ends the registration once the file is renamed or removed.
class TempFileRegistration {
 public:
  explicit TempFileRegistration(const std::string& path);
  ~TempFileRegistration();
  TempFileRegistration(const TempFileRegistration&) = delete;
  TempFileRegistration& operator=(const TempFileRegistration&) = delete;

 private:
  int slot_ = -1;
};

// Removes every directory that this process has registered, with the entries in it (files,
// and directories that are empty), and every file it has registered. Async-signal-safe, so
// that signal handlers and fatal stops can call it; a forked child never removes what its
// parent registered.
void clean_up_at_process_end() noexcept;

}  // namespace ornix
