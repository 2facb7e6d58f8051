// The client-server prover at its edges: only the started server is accepted, the version
// query and the server's exit are bounded in running time, what the server names is read
// only within bounds, and no server child outlives a failed call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/builtin_guest.h"
#include "oxvm/tests/server_test_support.h"
#include "zkvm/host/api/child_process.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/api/io_callbacks.h"
#include "zkvm/host/api/peer_process.h"
#include "zkvm/host/api/server_client.h"
#include "zkvm/host/api/server_version.h"
#include "zkvm/host/client/prove/rpc_server_prover.h"
#include "zkvm/host/client/prove/server_process_prover.h"
#include "zkvm/tests/stopped_job.h"

namespace ornix {
namespace {

using std::chrono::steady_clock;

double seconds_since(steady_clock::time_point start) {
  return std::chrono::duration<double>(steady_clock::now() - start).count();
}

ProverOpts dev_opts() {
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = true;
  return opts;
}

// The peak resident size of this process since the last reset, in bytes.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
uint64_t peak_memory() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return 1024 * std::stoull(line.substr(6));
  return 0;
}
constexpr uint64_t kMiB = 1 << 20;

// A local process that polls for the new port and connects before the server: it must be
// dropped unheard (not one byte of the hello), and the prove goes on with the real server.
TEST(ServerAccept, AnIntruderThatConnectsFirstGetsNothingAndTheProveSucceeds) {
  const auto dir = temp_dir();
  const std::string port_file = dir->path() + "/port";
  ScopedEnv publish("ORNIX_STAND_IN_PORT_FILE", port_file.c_str());
  bool connected = false;
  std::string received;
  std::thread intruder([&] {
    int port = 0;
    for (int i = 0; i < 2000 && !(std::ifstream(port_file) >> port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (port == 0) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    std::ofstream(port_file + ".go") << "";  // now the server may connect, after the intruder
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  intruder.join();
  EXPECT_TRUE(connected);
  EXPECT_EQ(received.size(), 0u) << "the intruder received bytes of the exchange";
  EXPECT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_TRUE(no_children_left());
}

// A wrapper script that starts the server as its own child (no exec) is still the server.
TEST(ServerAccept, AServerStartedByAWrapperScriptIsAccepted) {
  const auto dir = temp_dir();
  const std::string wrapper = write_script(*dir, "oxvm", std::string("\"") + ORNIX_STAND_IN + "\" \"$@\"\nexit $?");
  ServerProcessProver prover("ipc", wrapper);
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  EXPECT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_TRUE(no_children_left());
}

// "--version" runs that never end, never stop writing, or leave a background process holding
// the output open: each is answered within the time limit, and no child is left.
TEST(ServerVersion, TheVersionQueryIsBoundedInTimeAndSize) {
  const auto dir = temp_dir();
  const struct {
    const char* name;
    const char* script;
    std::string expected;  // "" for success
    double at_most_seconds;
  } cases[] = {
      {"background", "echo 'oxvm 3.0.6'\nsleep 20 &", "", 10},
      {"endless", "yes oxvm | head -c 100000000", "wrote more than 65536 bytes", 10},
      {"hang", "exec sleep 60", "did not finish within 5 seconds", 15},
  };
  for (const auto& c : cases) {
    const std::string path = write_script(*dir, c.name, c.script);
    const auto start = steady_clock::now();
    auto st = check_server_version(path);
    EXPECT_LT(seconds_since(start), c.at_most_seconds) << c.name;
    if (c.expected.empty()) {
      EXPECT_TRUE(st.ok()) << c.name << ": " << st.error().to_string();
    } else {
      ASSERT_FALSE(st.ok()) << c.name;
      EXPECT_NE(st.error().to_string().find(c.expected), std::string::npos) << st.error().to_string();
    }
    EXPECT_TRUE(no_children_left()) << c.name;
  }
}

// The job stopped, with all it started, for longer than the limit while the version query, or
// the wait for a server's exit, is under way, and the program finishes soon after the job is
// continued: the stop counts as a short slice, and the call succeeds.
TEST(ServerLimits, TimeTheJobWasStoppedDoesNotCount) {
  constexpr std::chrono::milliseconds kLimit{1'000};
  constexpr std::chrono::milliseconds kStop{1'200};
  const auto dir = temp_dir();
  const std::string marker = dir->path() + "/started";
  // The program goes on 100 ms after the continue, when the marker has been removed.
  const std::string start = "touch '" + marker + "'\nwhile [ -e '" + marker + "' ]; do sleep 0.01; done\nsleep 0.1\n";
  const struct {
    const char* name;
    std::string script;
    std::function<std::string(const std::string&)> call;  // what the call gave, as text
    std::string expected;
  } cases[] = {
      {"version_query", start + "echo 'oxvm 3.0.6'",
       [&](const std::string& path) {
         auto out = run_capturing_stdout(path, "--version", kLimit, kMaxVersionOutputBytes);
         return out ? *out : out.error().to_string();
       },
       "oxvm 3.0.6\n"},
      {"exit_wait", start + "exit 7",
       [&](const std::string& path) {
         auto child = ChildProcess::spawn(path, {});
         if (!child) return child.error().to_string();
         auto code = child->wait_for(kLimit);
         if (!code) return code.error().to_string();
         return *code ? "exit " + std::to_string(**code) : std::string("still running");
       },
       "exit 7"},
  };
  for (const auto& c : cases) {
    std::remove(marker.c_str());
    const std::string path = write_script(*dir, c.name, c.script);
    const int status = exit_status_after_a_stop(
        [&] {
          const std::string got = c.call(path);
          if (got == c.expected) return 0;
          std::fprintf(stderr, "%s: %s\n", c.name, got.c_str());
          return 1;
        },
        marker, kStop);
    EXPECT_EQ(status, 0) << c.name;
  }
  EXPECT_TRUE(no_children_left());
}

// A server that is a script, and the `sleep` it starts: when the script is ended after a time
// limit, or exits leaving the `sleep` behind, the `sleep` is ended too.
TEST(ServerGroup, WhatAServerScriptStartedEndsWithIt) {
  const auto dir = temp_dir();
  const std::string pid_file = dir->path() + "/sleep.pid";
  const std::string start_sleep = "sleep 30 & echo $! > '" + pid_file + "'\n";
  const std::string version_ok = "if [ \"$1\" = --version ]; then echo 'oxvm 3.0.6'; exit 0; fi\n";
  const struct {
    const char* name;
    std::string script;
    std::function<std::string(const std::string&)> call;  // the call's error, "" on success
    std::string expected;
  } cases[] = {
      {"version_hangs", start_sleep + "wait",
       [](const std::string& path) {
         auto st = check_server_version(path);
         return st.ok() ? std::string() : st.error().to_string();
       },
       "\"" + dir->path() + "/version_hangs --version\" did not finish within 5 seconds"},
      {"version_leaves_it_behind", start_sleep + "echo 'oxvm 3.0.6'",
       [](const std::string& path) {
         auto st = check_server_version(path);
         return st.ok() ? std::string() : st.error().to_string();
       },
       ""},
      {"never_connects", version_ok + start_sleep + "wait",
       [](const std::string& path) {
         auto client = ServerClient::create(path);
         if (!client) return client.error().to_string();
         auto conn = client->connect();
         return conn.ok() ? std::string() : conn.error().to_string();
       },
       "timed out waiting on channel"},
  };
  for (const auto& c : cases) {
    std::remove(pid_file.c_str());
    const std::string path = write_script(*dir, c.name, c.script);
    EXPECT_EQ(c.call(path), c.expected) << c.name;
    const pid_t sleeper = pid_in(pid_file);
    ASSERT_GT(sleeper, 0) << c.name;
    EXPECT_TRUE(process_gone(sleeper)) << c.name;
    EXPECT_TRUE(no_children_left()) << c.name;
  }
}

// A process that holds a started server and is ended before it ends the server itself, in any
// way: by a signal it raises (its handlers run) or exit(), by a signal to it alone that no
// handler sees (SIGKILL, and the defaults of SIGABRT and SIGSEGV), or by a signal to its whole
// job, as the terminal sends Ctrl-C and Ctrl-\ and a batch system sends SIGKILL. The server,
// with what it started, ends with it: within the grace and a second, also when it ignores
// SIGTERM and the terminal's signals.
TEST(ServerGroup, TheServersGroupEndsWithTheProcessThatStartedIt) {
  const auto dir = temp_dir();
  const std::string pid_file = dir->path() + "/sleep.pid";
  const std::string start_sleep =
      "sleep 30 & echo $! > '" + pid_file + ".tmp'; mv '" + pid_file + ".tmp' '" + pid_file + "'\nwait";
  const std::string server = write_script(*dir, "server", start_sleep);
  const std::string deaf_server = write_script(*dir, "deaf_server", "trap '' TERM INT QUIT HUP\n" + start_sleep);
  enum How { kRaised, kToItAlone, kToItsJob };
  const struct {
    const char* name;
    int signal;  // 0: exit()
    How how;
    bool deaf;  // the server and its `sleep` ignore SIGTERM, SIGINT, SIGQUIT and SIGHUP
  } cases[] = {
      {"SIGTERM", SIGTERM, kRaised, false},
      {"SIGINT", SIGINT, kRaised, false},
      {"SIGHUP", SIGHUP, kRaised, false},
      {"exit", 0, kRaised, false},
      {"Ctrl-C, a server deaf to SIGTERM", SIGINT, kToItsJob, true},
      {"Ctrl-\\", SIGQUIT, kToItsJob, false},
      {"Ctrl-\\, a deaf server", SIGQUIT, kToItsJob, true},
      {"SIGKILL of the job", SIGKILL, kToItsJob, true},
      {"SIGKILL alone", SIGKILL, kToItAlone, false},
      {"SIGKILL alone, a deaf server", SIGKILL, kToItAlone, true},
      {"SIGABRT", SIGABRT, kToItAlone, false},
      {"SIGSEGV", SIGSEGV, kToItAlone, false},
  };
  for (const auto& c : cases) {
    std::remove(pid_file.c_str());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      ::setpgid(0, 0);  // a job of its own, so that a signal to the job spares the test
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::close(ready[0]);
      auto child = ChildProcess::spawn(c.deaf ? deaf_server : server, {});
      if (!child) ::_exit(90);
      for (int i = 0; i < 1000 && pid_in(pid_file) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // A sanitizer's handler would report the fault and exit instead of dying by it; the
      // default comes back before the test is told to send the signal.
      if (c.how != kRaised && (c.signal == SIGSEGV || c.signal == SIGABRT)) ::signal(c.signal, SIG_DFL);
      const pid_t pids[2] = {child->pid(), pid_in(pid_file)};
      (void)!::write(ready[1], pids, sizeof pids);
      if (c.how != kRaised)
        for (;;) ::pause();
      if (c.signal != 0) ::raise(c.signal);
      std::exit(3);
    }
    ::close(ready[1]);
    pid_t pids[2] = {0, 0};
    ASSERT_EQ(::read(ready[0], pids, sizeof pids), static_cast<ssize_t>(sizeof pids)) << c.name;
    ::close(ready[0]);
    if (c.how != kRaised) {
      ASSERT_EQ(::kill(c.how == kToItsJob ? -holder : holder, c.signal), 0) << c.name;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder) << c.name;
    const auto ended = steady_clock::now();
    if (c.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name << ": status " << status;
    }
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kChildTerminateGrace + std::chrono::seconds(1));
    for (const pid_t pid : pids) {
      ASSERT_GT(pid, 0) << c.name;
      EXPECT_TRUE(process_gone(pid, limit)) << c.name << ": process " << pid;
    }
    EXPECT_LT(seconds_since(ended), 3.5) << c.name;
    // What is left of them is killed, so that a failed case leaves nothing to the next one.
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
  }
}

// A server-named file is read only when it is a regular file of at most one frame's size.
TEST(ServerPaths, AssetPathsFollowTheRegularFileRule) {
  const auto dir = temp_dir();
  const std::string fifo = dir->path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir->path() + "/big";
  std::ofstream(big) << "";
  ASSERT_EQ(::truncate(big.c_str(), off_t(kMaxFrameBody) + 1), 0);  // sparse: costs no disk
  const std::string small = dir->path() + "/small";
  std::ofstream(small) << "abc";
  const struct {
    std::string path;
    std::string expected;  // the error, or the content
  } cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir->path(), "Is a directory"},
      {big, "the file holds more than 1073741824 bytes"},
      {small, "abc"},
  };
  for (const auto& c : cases) {
    pb::Asset asset;
    asset.kind.emplace<pb::kAssetPath>(c.path);
    auto bytes = asset_as_bytes(asset);
    EXPECT_EQ(bytes.ok() ? std::string(bytes->begin(), bytes->end()) : bytes.error().to_string(), c.expected)
        << c.path;
  }

  // Through a server that names the FIFO as its result: refused at once, not blocked on.
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "done_path");
  ScopedEnv path("ORNIX_STAND_IN_ASSET_PATH", fifo.c_str());
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().to_string(), "not a regular file");
  EXPECT_TRUE(no_children_left());
}

// A server that stays alive after its last message is ended after the exit limit; its
// result, already received, stands (as for a server ended by a signal).
TEST(ServerExit, AServerThatDoesNotExitAfterItsResultIsEnded) {
  ScopedEnv linger("ORNIX_STAND_IN_LINGER", "1");
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  const auto start = steady_clock::now();
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  EXPECT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_LT(seconds_since(start), 30.0);
  EXPECT_TRUE(no_children_left());
}

// One that ignores SIGTERM after a fault is killed.
TEST(ServerExit, AServerThatIgnoresTheEndSignalIsKilled) {
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "garbage");
  ScopedEnv linger("ORNIX_STAND_IN_LINGER", "deaf");
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  ASSERT_FALSE(info.ok());
  EXPECT_TRUE(no_children_left());
}

// A frame header announcing 1 GiB followed by 5 bytes costs memory for what arrived, not for
// what was announced: on the "ipc" connection and on the "actor" socket.
TEST(ServerFrames, AnAnnouncedGibibyteIsNotAllocatedBeforeItArrives) {
  const ProverOpts opts = dev_opts();
  {
    ScopedEnv mode("ORNIX_STAND_IN_MODE", "gib_frame");
    ServerProcessProver prover("ipc", ORNIX_STAND_IN);
    reset_peak_memory();
    const uint64_t before = peak_memory();
    auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), opts);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().to_string(), "rx payload failed: failed to fill whole buffer");
    EXPECT_LT(peak_memory(), before + 64 * kMiB);
  }
  {
    ScopedEnv mode("ORNIX_STAND_IN_MODE", "rpc_gib");
    auto prover = RpcServerProver::launch(ORNIX_STAND_IN);
    ASSERT_TRUE(prover.ok());
    reset_peak_memory();
    const uint64_t before = peak_memory();
    auto info = (*prover)->prove(guest_env({}), builtin_program_binary());
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().to_string(), "error receiving RPC body: failed to fill whole buffer");
    EXPECT_LT(peak_memory(), before + 64 * kMiB);
  }
  EXPECT_TRUE(no_children_left());
}

// A ProveInfo of 10 MB made of empty assumption receipts (2 bytes each) costs the client a
// small multiple of its size, not a decoded receipt for each, and fails on the first of them.
TEST(ServerFrames, EmptyAssumptionReceiptsCostTheirBytesOnly) {
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "empty_assumptions");
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  reset_peak_memory();
  const uint64_t before = peak_memory();
  auto info = prover.prove_with_opts(guest_env({}), builtin_program_binary(), dev_opts());
  const uint64_t used = peak_memory() - before;
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().to_string(), "Malformed error: InnerReceipt.kind");
  EXPECT_LT(used, 100 * kMiB);  // the frame, its asset's copies and the decoded list: about 45 MiB
  EXPECT_TRUE(no_children_left());
}

// A read callback for 256 MiB from a reader that holds 3 bytes: a short read, not 256 MiB of
// zeros made first.
TEST(ServerFrames, AReadCallbackIsNotSizedByTheServersCount) {
  ExecutorEnv env = guest_env({});
  env.posix_io.borrow_mut()->set_stdin_bytes(SharedBytes(std::vector<uint8_t>{7, 8, 9}));
  pb::OnIoRequest request;
  request.kind.emplace<1>(pb::PosixIo{0, pb::PosixCmd{}});
  std::get<1>(request.kind).cmd->kind.emplace<1>(256 * kMiB);
  reset_peak_memory();
  const uint64_t before = peak_memory();
  auto bytes = handle_io_request(env, request);
  ASSERT_TRUE(bytes.ok()) << bytes.error().to_string();
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{7, 8, 9}));
  EXPECT_LT(peak_memory(), before + 64 * kMiB);
}

// "actor": a broken exchange or a reply for a job still running ends the server at once, and
// later calls fail on the closed socket; after a clean failure the server stays, and the
// prover's teardown ends one that does not exit by itself.
TEST(ActorFaults, TheServerIsEndedWhenTheExchangeBreaks) {
  ScopedEnv linger("ORNIX_STAND_IN_LINGER", "1");
  for (const char* mode : {"rpc_running", "rpc_garbage"}) {
    ScopedEnv m("ORNIX_STAND_IN_MODE", mode);
    auto prover = RpcServerProver::launch(ORNIX_STAND_IN);
    ASSERT_TRUE(prover.ok());
    auto r = (*prover)->prove(guest_env({1}), builtin_program_binary());
    ASSERT_FALSE(r.ok()) << mode;
    EXPECT_TRUE(no_children_left()) << mode;  // while the prover still exists
    auto again = (*prover)->prove(guest_env({1}), builtin_program_binary());
    ASSERT_FALSE(again.ok()) << mode;
    EXPECT_EQ(again.error().to_string(), "error sending RPC message: Broken pipe (os error 32)") << mode;
  }

  ScopedEnv m("ORNIX_STAND_IN_MODE", "rpc_failed");
  auto prover = RpcServerProver::launch(ORNIX_STAND_IN);
  ASSERT_TRUE(prover.ok());
  auto r = (*prover)->prove(guest_env({1}), builtin_program_binary());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "Task error: Generic(\"no\")");
  const auto start = steady_clock::now();
  prover->reset();
  EXPECT_LT(seconds_since(start), 30.0);
  EXPECT_TRUE(no_children_left());
}

// Every text a server sends reaches the error escaped (C0 and C1 controls) and cut at 512
// bytes: the last word of its "--version" output, the pre-release of its hello reply, and the
// task error of an "actor" job.
TEST(ServerTexts, AreShownEscapedAndCut) {
  const auto ipc_error = [](const char* mode) {
    ScopedEnv m("ORNIX_STAND_IN_MODE", mode);
    auto client = ServerClient::create(ORNIX_STAND_IN);
    if (!client) return client.error().to_string();
    auto conn = client->connect();
    return conn.ok() ? std::string() : conn.error().to_string();
  };
  const struct {
    const char* name;
    std::function<std::string()> error;
    std::string expected;
  } cases[] = {
      {"version word of 60 KB with ESC, BEL and CSI",
       [] {
         const std::string output = "oxvm 3.0.6-\x1b\x07\xc2\x9b" + std::string(60000, 'a') + "\n";
         ScopedEnv v("ORNIX_STAND_IN_VERSION", output.c_str());
         return check_server_version(ORNIX_STAND_IN).error().to_string();
       },
       "invalid semantic version \"3.0.6-\\u{1b}\\u{7}\\u{9b}" + std::string(489, 'a') + "\" [59511 more bytes cut]"},
      {"incompatible version with a pre-release of 60 KB",
       [] {
         const std::string output = "oxvm 3.1.0-" + std::string(60000, 'a') + "\n";
         ScopedEnv v("ORNIX_STAND_IN_VERSION", output.c_str());
         const std::string m = check_server_version(ORNIX_STAND_IN).error().to_string();
         return m.substr(m.rfind('\n') + 1);
       },
       "oxvm server version: 3.1.0-" + std::string(506, 'a') + " [59494 more bytes cut]"},
      {"hello pre-release of 1 MiB with ESC", [&] { return ipc_error("hello_long_pre"); },
       "invalid semantic version \"3.0.9-\\u{1b}" + std::string(500, 'a') + "\" [1048076 more bytes cut]"},
      {"incompatible hello version with a pre-release of 1 MiB", [&] { return ipc_error("hello_long_version"); },
       "incompatible server version: 3.1.9-" + std::string(506, 'a') + " [1048070 more bytes cut]"},
      {"actor task error of 5 MiB with CSI",
       [] {
         ScopedEnv m("ORNIX_STAND_IN_MODE", "rpc_failed_long");
         auto prover = RpcServerProver::launch(ORNIX_STAND_IN);
         if (!prover) return prover.error().to_string();
         return (*prover)->prove(guest_env({1}), builtin_program_binary()).error().to_string();
       },
       "Task error: Generic(\"\\u{9b}" + std::string(506, 'x') + "\" [5242374 more bytes cut])"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error(), c.expected) << c.name;
  EXPECT_TRUE(no_children_left());
}

// The peer check reads the TCP tables of its own network namespace; when they cannot be read
// at all it says so at once instead of refusing every peer until the accept times out.
TEST(ServerAccept, ThePeerCheckNamesWhyItCannotTell) {
  auto [listener, addr] = listen_on_loopback();
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);

  const auto dir = temp_dir();
  auto other = ChildProcess::spawn("sleep", {"10"});  // holds no socket: they close on exec
  ASSERT_TRUE(other.ok());
  const struct {
    const char* name;
    pid_t pid;
    std::string tables_dir;
    std::string expected;
  } cases[] = {
      {"held by this process", ::getpid(), kTcpTablesDir, "true"},
      {"held by another process", other->pid(), kTcpTablesDir, "false"},
      {"no tables to read", ::getpid(), dir->path(),
       "cannot tell which process connected: " + dir->path() + "/tcp cannot be read: No such file or directory (os "
       "error 2)"},
  };
  for (const auto& c : cases) {
    auto held = peer_held_by_process_tree(accepted, c.pid, c.tables_dir);
    EXPECT_EQ(held ? (*held ? "true" : "false") : held.error().to_string(), c.expected) << c.name;
  }
  ::close(accepted);
  ::close(client);
  ::close(listener);
}

}  // namespace
}  // namespace ornix
