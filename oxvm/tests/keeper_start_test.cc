// The keeper above a server starts where the system allows no executable in-memory file
// (vm.memfd_noexec=2) and where /proc is not mounted: it is executed through its descriptor,
// from a file without a name when no in-memory file may be executed.
#include <signal.h>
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

// Each row proves "hello" in dev mode through a server kind, in namespaces of its own set up by
// a shell command that then executes `ornix`; the receipt must verify.
TEST(KeeperStart, ServersStartWhereMemoryMayNotBeExecutedOrProcIsMissing) {
  if (::geteuid() != 0 || !have_unshare()) GTEST_SKIP() << "needs root and unshare(1), for namespaces";
  const auto dir = temp_dir();
  const std::string d = dir->path();
  std::ofstream(d + "/in") << "hello";
  // In a process namespace of its own the setting may be raised for that namespace alone.
  const std::string no_exec_memory =
      "echo 2 > /proc/sys/vm/memfd_noexec && [ \"$(cat /proc/sys/vm/memfd_noexec)\" = 2 ] && exec \"$@\"";
  const std::string no_proc = "mount -t tmpfs none /proc && [ ! -e /proc/self ] && exec \"$@\"";
  const struct {
    const char* name;
    const char* kind;
    std::vector<std::string> namespaces;
    std::string setup;
  } cases[] = {
      {"memfd_noexec=2", "ipc", {"--pid", "--fork", "--mount-proc"}, no_exec_memory},
      {"memfd_noexec=2", "actor", {"--pid", "--fork", "--mount-proc"}, no_exec_memory},
      {"no /proc", "actor", {"--mount", "--propagation", "private"}, no_proc},
  };
  if (::access("/proc/sys/vm/memfd_noexec", F_OK) != 0) GTEST_SKIP() << "this kernel has no vm.memfd_noexec";
  for (const auto& c : cases) {
    const std::string label = std::string(c.name) + ", " + c.kind;
    std::remove((d + "/receipt").c_str());
    std::vector<std::string> args{"/usr/bin/unshare"};
    args.insert(args.end(), c.namespaces.begin(), c.namespaces.end());
    for (const std::string& a : {std::string("/bin/sh"), std::string("-c"), c.setup, std::string("sh"),
                                 std::string(ORNIX_HOST), std::string("prove-file"), d + "/in", d + "/receipt"})
      args.push_back(a);
    const pid_t job = start_job(args,
                                {std::string("ORNIX_SERVER_PATH=") + ORNIX_OXVM, std::string("ORNIX_PROVER=") + c.kind,
                                 "ORNIX_DEV_MODE=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
                                {}, d + "/stderr");
    ASSERT_GT(job, 0);
    EXPECT_EQ(exit_status_of(job), 0) << label << ": " << file_text(d + "/stderr");
    const pid_t verify = start_job({ORNIX_HOST, "verify-file", d + "/receipt", kHelloJournal}, {"ORNIX_DEV_MODE=1"});
    EXPECT_EQ(exit_status_of(verify), 0) << label << ": the receipt does not verify";
  }
}

}  // namespace
}  // namespace ornix
