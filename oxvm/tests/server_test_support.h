// What the client-server tests share: the built-in guest's environment, a scoped environment
// variable, scripts in a temporary directory and the checks that no server child, or process
// it started, is left behind.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "zkp/core/hash/sha256.h"
#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {

// The host's environment of the built-in guest for these input bytes.
inline ExecutorEnv guest_env(const std::vector<uint8_t>& input) {
  ExecutorEnvBuilder b;
  EXPECT_TRUE(b.write(input).ok());
  EXPECT_TRUE(b.write(sha256_hash_bytes(input).bytes()).ok());
  return std::move(*b.build());
}

// True once this process has no child left (running or unreaped), within a few seconds.
inline bool no_children_left() {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(-1, &status, WNOHANG);
    if (r < 0 && errno == ECHILD) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// True while the process runs: it exists and is not dead awaiting its reaper. Read from its
// status file, whose "State:" line no process name can forge.
inline bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("State:", 0) == 0) return line.find_first_of("ZX", 6) == std::string::npos;
  return false;
}

// True once the process is gone (or dead and awaiting its reaper), within `limit`.
inline bool process_gone(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (!process_alive(pid)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The strings as an argv or envp array, ending in a null pointer; it points into `v`.
inline std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs `args` (the program first) with exactly the environment `env` as a job of its own, a
// process group that it leads, with the test as its parent in another group of the session, as
// a shell starts a job. `prepare` runs in the child before the program does. Standard output is
// discarded; standard error goes to `stderr_file`, or is discarded when that is empty.
inline pid_t start_job(std::vector<std::string> args, std::vector<std::string> env,
                       const std::function<void()>& prepare = {}, const std::string& stderr_file = "") {
  std::vector<char*> argv = c_strings(args), envp = c_strings(env);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    if (prepare) prepare();
    const int null = ::open("/dev/null", O_RDWR);
    const int errors = stderr_file.empty() ? -1 : ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 1);
    ::dup2(errors >= 0 ? errors : null, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (job > 0) ::setpgid(job, job);  // the group exists once either call has made it
  return job;
}

// The job's exit status (128 plus the signal's number when a signal ended it), or -1 when it has
// not ended within `limit` (the job's group is then killed).
inline int exit_status_of(pid_t job, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t r = ::waitpid(job, &status, WNOHANG);
    if (r == job) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-job, SIGKILL);
  ::waitpid(job, &status, 0);
  return -1;
}

// The whole text of a file ("" when it cannot be read).
inline std::string file_text(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The process id that a script wrote to the file, or 0.
inline pid_t pid_in(const std::string& file) {
  pid_t pid = 0;
  std::ifstream(file) >> pid;
  return pid;
}

inline std::shared_ptr<TempDir> temp_dir() {
  auto dir = TempDir::create("ornix-server-test");
  EXPECT_TRUE(dir.ok());
  return *dir;
}

// An executable shell script of these lines in `dir`.
inline std::string write_script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.path() + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// A listening TCP socket on 127.0.0.1, at a port of the kernel's choice, and its address.
struct LoopbackListener {
  int fd = -1;
  sockaddr_in addr{};
};
inline LoopbackListener listen_on_loopback() {
  LoopbackListener l;
  l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  l.addr.sin_family = AF_INET;
  l.addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof l.addr;
  EXPECT_EQ(::bind(l.fd, reinterpret_cast<sockaddr*>(&l.addr), sizeof l.addr), 0);
  EXPECT_EQ(::listen(l.fd, 8), 0);
  EXPECT_EQ(::getsockname(l.fd, reinterpret_cast<sockaddr*>(&l.addr), &len), 0);
  return l;
}

// Sets an environment variable for its lifetime; the value it had before (or its absence)
// comes back after.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) before_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (before_)
      ::setenv(name_, before_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  const char* name_;
  std::optional<std::string> before_;
};

}  // namespace ornix
