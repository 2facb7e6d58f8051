/*
 * Spawns a command found on the executable search path with its three standard streams redirected
 * to /dev/null, then blocks until it ends and reports its exit code, or no code when it did not
 * exit normally.
 */
#include "groth16/src/prove/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ornix::groth16 {

std::string ExitStatus::describe() const { return code ? "Some(" + std::to_string(*code) + ")" : "None"; }

Result<ExitStatus> run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp takes a null-terminated char* array; these pointers borrow argv's strings, which
  // outlive the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Error(std::strerror(rc)).with_context("cannot start " + argv[0]);

  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure becomes an error naming the
  // command.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error(std::strerror(errno)).with_context("cannot wait for " + argv[0]);
  }
  if (WIFEXITED(status)) return ExitStatus{WEXITSTATUS(status)};
  return ExitStatus{std::nullopt};
}

}  // namespace ornix::groth16
