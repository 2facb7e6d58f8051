// A process chooses its own name (the file it runs, or prctl), and /proc shows that name in
// parentheses before the fields that say who the process is. Names with spaces, parentheses,
// newlines and text shaped like those fields neither hide a process that a server started from
// the clean-up nor make a stranger pass the peer check as the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxvm/tests/server_test_support.h"
#include "zkvm/host/api/child_process.h"
#include "zkvm/host/api/peer_process.h"

namespace ornix {
namespace {

// Names of at most 15 bytes, as the kernel keeps them. "%p" stands for the server's process id.
const struct {
  const char* what;
  const char* name;
} kNames[] = {
    {"spaces", "a b c"},
    {"parentheses", "(a) (b)"},
    {"a newline", "a\nb"},
    {"a zombie's fields after a newline", "x) Z 1 1\n"},
    {"a child of the server after a newline", "a) S %p 1\n"},
};

std::string with_pid(std::string name, pid_t pid) {
  const size_t at = name.find("%p");
  if (at != std::string::npos) name.replace(at, 2, std::to_string(pid));
  return name.substr(0, 15);
}

// Processes of those names that a server started, and that ignore SIGTERM, are ended with it.
TEST(ProcessNames, ProcessesOfAnyNameEndWithTheServerThatStartedThem) {
  const auto dir = temp_dir();
  const std::string pid_file = dir->path() + "/pids";
  std::string script = "trap '' TERM INT QUIT HUP\n";
  for (const auto& n : kNames) {
    // The server's id is not known before it starts: a parent outside its tree instead.
    const std::string link = dir->path() + "/" + with_pid(n.name, 1);
    std::filesystem::create_symlink("/bin/sleep", link);
    script += "'" + link + "' 30 & echo $! >> '" + pid_file + "'\n";
  }
  script += "wait";
  auto server = ChildProcess::spawn(write_script(*dir, "server", script), {});
  ASSERT_TRUE(server.ok()) << server.error().to_string();
  std::vector<pid_t> started;
  for (int i = 0; i < 500 && started.size() < std::size(kNames); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    started.clear();
    std::ifstream in(pid_file);
    for (pid_t p; in >> p;) started.push_back(p);
  }
  ASSERT_EQ(started.size(), std::size(kNames));
  server->terminate();
  for (size_t i = 0; i < started.size(); ++i) {
    EXPECT_TRUE(process_gone(started[i], std::chrono::milliseconds(500))) << kNames[i].what;
    ::kill(started[i], SIGKILL);
  }
  EXPECT_TRUE(no_children_left());
}

// A process of another tree that connects under such a name is not taken for the server.
TEST(ProcessNames, AStrangerOfAnyNameFailsThePeerCheck) {
  auto [listener, addr] = listen_on_loopback();
  auto server = ChildProcess::spawn("sleep", {"30"});
  ASSERT_TRUE(server.ok());
  for (const auto& n : kNames) {
    const std::string name = with_pid(n.name, server->pid());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stranger = ::fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
      ::prctl(PR_SET_NAME, name.c_str());
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
      (void)!::write(ready[1], "c", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << n.what;
    ::close(ready[0]);
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    auto held = peer_held_by_process_tree(accepted, server->pid());
    ASSERT_TRUE(held.ok()) << held.error().to_string();
    EXPECT_FALSE(*held) << n.what;
    ::close(accepted);
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
  }
  ::close(listener);
}

}  // namespace
}  // namespace ornix
