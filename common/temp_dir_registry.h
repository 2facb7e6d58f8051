// Temporary directories and files, and the process groups of child processes, that must not
// outlive their process. Their owner removes (or ends) them as usual; the registry removes the
// temporaries and ends the groups still registered when the process ends by a way that skips
// their owner: SIGINT, SIGTERM or SIGHUP (while they have their default action), exit(), and
// the fatal stops that call clean_up_at_process_end.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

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

// The process group of a child (a server this process started, with what that server starts):
// sent SIGTERM when this process ends before the child's owner has ended it.
class ProcessGroupRegistration {
 public:
  ProcessGroupRegistration() = default;
  explicit ProcessGroupRegistration(pid_t group);
  ProcessGroupRegistration(ProcessGroupRegistration&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
  ProcessGroupRegistration& operator=(ProcessGroupRegistration&& other) noexcept;
  ~ProcessGroupRegistration();

 private:
  int slot_ = -1;
};

// Removes every directory that this process has registered, with the entries in it (files,
// and directories that are empty), and every file it has registered, and sends SIGTERM to
// every process group it has registered. Async-signal-safe, so that signal handlers and fatal
// stops can call it; a forked child never removes or ends what its parent registered.
void clean_up_at_process_end() noexcept;

}  // namespace ornix
