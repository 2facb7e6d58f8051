// The keeper above a server starts where the system allows no executable in-memory file
// (vm.memfd_noexec=2), where /proc is not mounted and where a sandbox refuses execveat: it is
// executed through its descriptor, from a file without a name when no in-memory file may be
// executed, and by the descriptor's path under /proc when execveat is refused. A file put in
// place of that file's name by whoever controls the temporary directory neither holds the start
// nor is removed in the start's stead.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxvm/tests/server_test_support.h"

namespace ornix {
namespace {

constexpr const char* kHelloJournal = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

bool have_unshare() { return ::access("/usr/bin/unshare", X_OK) == 0; }

// The shell command that hides /proc (an empty file system over it) and then executes its
// arguments. The sanitizer build's processes read their options from /proc/self/environ, and
// LeakSanitizer reads the process's threads from /proc at exit and stops the process when it
// cannot; so there the empty /proc holds that one file (its entry ends in a NUL, as the
// kernel's do), which turns leak detection off for the processes of the command alone. Nothing else of /proc is there (no /proc/self/fd).
std::string without_proc() {
#if defined(__SANITIZE_ADDRESS__)
  return "mount -t tmpfs none /proc && mkdir /proc/self && printf 'ASAN_OPTIONS=detect_leaks=0\\000' > "
         "/proc/self/environ && [ ! -e /proc/self/fd ] && exec \"$@\"";
#else
  return "mount -t tmpfs none /proc && [ ! -e /proc/self ] && exec \"$@\"";
#endif
}

// A library preloaded into a sanitizer build's process comes before the sanitizer's runtime,
// which it then has to be told to accept.
std::vector<std::string> preload_env(const std::string& library) {
  std::vector<std::string> env{"LD_PRELOAD=" + library};
#if defined(__SANITIZE_ADDRESS__)
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
  return env;
}

struct ProveRun {
  int status;
  std::string stderr_text;
  bool verifies;
};

// Proves "hello" in dev mode through server kind `kind`: `ornix prove-file` run by the command
// `launcher` (which ends by executing it) with `env` on top of the server's settings, then the
// receipt verified.
ProveRun prove_hello(const std::string& d, const std::vector<std::string>& launcher, const char* kind,
                     const std::vector<std::string>& env) {
  std::ofstream(d + "/in") << "hello";
  std::remove((d + "/receipt").c_str());
  std::vector<std::string> args = launcher;
  for (const std::string& a : {std::string(ORNIX_HOST), std::string("prove-file"), d + "/in", d + "/receipt"})
    args.push_back(a);
  std::vector<std::string> job_env{std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM, std::string("ORNIX_PROVER=") + kind,
                                   "ORNIX_DEV_MODE=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  job_env.insert(job_env.end(), env.begin(), env.end());
  const pid_t job = start_job(args, job_env, {}, d + "/stderr");
  EXPECT_GT(job, 0);
  ProveRun run{job > 0 ? exit_status_of(job) : -1, file_text(d + "/stderr"), false};
  const pid_t verify = start_job({ORNIX_HOST, "verify-file", d + "/receipt", kHelloJournal}, {"ORNIX_DEV_MODE=1"});
  run.verifies = verify > 0 && exit_status_of(verify) == 0;
  return run;
}

// Each row proves "hello" through a server kind, in namespaces of its own set up by a shell
// command that then executes `ornix`; the receipt must verify.
TEST(KeeperStart, ServersStartWhereMemoryMayNotBeExecutedOrProcIsMissing) {
  if (::geteuid() != 0 || !have_unshare()) GTEST_SKIP() << "needs root and unshare(1), for namespaces";
  const auto dir = temp_dir();
  const std::string d = dir->path();
  // In a process namespace of its own the setting may be raised for that namespace alone.
  const std::string no_exec_memory =
      "echo 2 > /proc/sys/vm/memfd_noexec && [ \"$(cat /proc/sys/vm/memfd_noexec)\" = 2 ] && exec \"$@\"";
  const std::string no_proc = without_proc();
  const struct {
    const char* name;
    const char* kind;
    std::vector<std::string> namespaces;
    std::string setup;
    std::vector<std::string> env;
  } cases[] = {
      {"memfd_noexec=2", "ipc", {"--pid", "--fork", "--mount-proc"}, no_exec_memory, {}},
      {"memfd_noexec=2", "actor", {"--pid", "--fork", "--mount-proc"}, no_exec_memory, {}},
      {"no /proc", "actor", {"--mount", "--propagation", "private"}, no_proc, {}},
  };
  if (::access("/proc/sys/vm/memfd_noexec", F_OK) != 0) GTEST_SKIP() << "this kernel has no vm.memfd_noexec";
  for (const auto& c : cases) {
    const std::string label = std::string(c.name) + ", " + c.kind;
    std::vector<std::string> launcher{"/usr/bin/unshare"};
    launcher.insert(launcher.end(), c.namespaces.begin(), c.namespaces.end());
    for (const std::string& a : {std::string("/bin/sh"), std::string("-c"), c.setup, std::string("sh")})
      launcher.push_back(a);
    const ProveRun run = prove_hello(d, launcher, c.kind, c.env);
    EXPECT_EQ(run.status, 0) << label << ": " << run.stderr_text;
    EXPECT_TRUE(run.verifies) << label << ": the receipt does not verify";
  }
}

// Under a filter that refuses execveat alone, both kinds prove: the keeper is executed by its
// descriptor's path under /proc.
TEST(KeeperStart, ServersStartWhereASandboxRefusesExecveat) {
  const auto dir = temp_dir();
  const std::string d = dir->path();
  for (const char* kind : {"ipc", "actor"}) {
    const ProveRun run = prove_hello(d, {ORNIX_REFUSE_EXECVEAT}, kind, {});
    if (run.status == 77) GTEST_SKIP() << "no seccomp filter can be installed here: " << run.stderr_text;
    EXPECT_EQ(run.status, 0) << kind << ": " << run.stderr_text;
    EXPECT_TRUE(run.verifies) << kind << ": the receipt does not verify";
  }
}

// Where execveat is refused and /proc is missing as well, nothing can execute the keeper, and
// the error says so for both ways.
TEST(KeeperStart, WithoutProcARefusedExecveatIsAClearError) {
  if (::geteuid() != 0 || !have_unshare()) GTEST_SKIP() << "needs root and unshare(1), for a mount namespace";
  const auto dir = temp_dir();
  const std::string d = dir->path();
  const ProveRun run = prove_hello(d,
                                   {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                    without_proc(), "sh",
                                    ORNIX_REFUSE_EXECVEAT},
                                   "ipc", {});
  if (run.status == 77) GTEST_SKIP() << "no seccomp filter can be installed here: " << run.stderr_text;
  EXPECT_EQ(run.status, 1) << run.stderr_text;
  for (const char* part : {"could not start the child's keeper: no file it could be executed from may be executed here",
                           "an in-memory file: Operation not permitted",
                           "executed by its path under /proc: No such file or directory"})
    EXPECT_NE(run.stderr_text.find(part), std::string::npos) << part << " not in:\n" << run.stderr_text;
  EXPECT_FALSE(run.verifies);
}

// The entries of a directory, "." and ".." left out, each with its file type.
std::vector<std::pair<std::string, mode_t>> entries_of(const std::string& dir) {
  std::vector<std::pair<std::string, mode_t>> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      struct stat st{};
      if (name != "." && name != ".." && ::lstat((dir + "/" + name).c_str(), &st) == 0)
        out.emplace_back(name, st.st_mode & S_IFMT);
    }
    ::closedir(d);
  }
  return out;
}

// Where no in-memory file may be executed and TMPDIR is a directory whose files are replaced by
// FIFOs as they are made (renamed away, a FIFO under the name), the start neither waits on the
// FIFO nor executes it: it moves on to /tmp and the proof succeeds. In TMPDIR it removes its own
// file, wherever it was renamed, and leaves the FIFO, which is not its own.
TEST(KeeperStart, AFifoInPlaceOfTheFileDoesNotHoldTheStart) {
  const auto dir = temp_dir();
  const std::string d = dir->path();
  const std::string hostile = d + "/hostile";
  ASSERT_EQ(::mkdir(hostile.c_str(), 0777), 0);
  for (const char* kind : {"ipc", "actor"}) {
    std::vector<std::string> env = preload_env(ORNIX_HOSTILE_TEMP_DIR);
    env.push_back("TMPDIR=" + hostile);
    env.push_back("ORNIX_HOSTILE_DIR=" + hostile);
    const ProveRun run = prove_hello(d, {}, kind, env);
    EXPECT_EQ(run.status, 0) << kind << ": " << run.stderr_text;
    EXPECT_TRUE(run.verifies) << kind << ": the receipt does not verify";
    const auto left = entries_of(hostile);
    EXPECT_FALSE(left.empty()) << kind << ": no file was made in TMPDIR, so none was replaced";
    for (const auto& [name, type] : left) {
      EXPECT_EQ(type, S_IFIFO) << kind << ": " << name << " is left in TMPDIR";
      ::unlink((hostile + "/" + name).c_str());
    }
  }
}

}  // namespace
}  // namespace ornix
