// Frames read under a limit of running time: what has arrived is read whenever the reader gets
// to it, also once the limit is spent (the reader may have been stopped, or the machine
// suspended, while the peer answered); only a wait that ends with nothing to read times out,
// and time the reader was stopped does not count.
#include "zkvm/host/api/framing.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zkvm/tests/stopped_job.h"

namespace ornix {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(FrameDeadline, WhatHasArrivedIsReadAndOnlyNothingTimesOut) {
  const std::vector<uint8_t> frame{3, 0, 0, 0, 7, 8, 9};
  const struct {
    const char* name;
    std::vector<uint8_t> before;  // in the socket before the read starts
    std::vector<uint8_t> later;   // sent 50 ms after the read has started
    milliseconds limit;           // of running time, from the start of the limit
    milliseconds gap;             // from the start of the limit to the read, on the limit's clock
    std::string expected;         // the body as text of bytes, or the error
  } cases[] = {
      {"whole frame, limit spent before a long gap", frame, {}, milliseconds(100), milliseconds(12'000), "789"},
      {"whole frame, no time", frame, {}, milliseconds(0), {}, "789"},
      {"frame in time", {}, frame, milliseconds(5'000), {}, "789"},
      {"frame in time after a long gap", {}, frame, milliseconds(1'000), milliseconds(12'000), "789"},
      {"nothing, limit spent before a long gap", {}, {}, milliseconds(100), milliseconds(12'000),
       "rx len failed: timed out waiting for the peer"},
      {"nothing in time", {}, {}, milliseconds(100), {}, "rx len failed: timed out waiting for the peer"},
      {"header only, no time", {3, 0, 0, 0}, {}, milliseconds(0), {},
       "rx payload failed: timed out waiting for the peer"},
      {"rest too late", {3, 0, 0, 0, 7}, {8, 9}, milliseconds(10), {},
       "rx payload failed: timed out waiting for the peer"},
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    if (!c.before.empty()) {
      ASSERT_EQ(::write(fds[1], c.before.data(), c.before.size()), ssize_t(c.before.size()));
    }
    std::thread peer([&] {
      if (c.later.empty()) return;
      std::this_thread::sleep_for(milliseconds(50));
      (void)!::write(fds[1], c.later.data(), c.later.size());
    });
    std::vector<uint8_t> body;
    // The limit's clock runs as the real one, but `gap` ahead once the limit has started: as if
    // this process had been stopped for that long before the read.
    bool started = false;
    RunningTimeLimit limit(c.limit, [&] {
      const auto t = steady_clock::now();
      return std::exchange(started, true) ? t + c.gap : t;
    });
    const Status st = recv_frame_body(fds[0], body, &limit);
    peer.join();
    std::string got;
    if (st)
      for (uint8_t b : body) got += static_cast<char>('0' + b);
    EXPECT_EQ(st ? got : st.error().to_string(), c.expected) << c.name;
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

// A reader whose job is stopped, peer and all, for longer than the limit while it waits for a
// frame, and the peer writes the frame soon after both are continued: the stop counts as a
// short slice, and the frame is read.
TEST(FrameDeadline, TimeTheReaderWasStoppedDoesNotCount) {
  constexpr milliseconds kLimit{1'000};
  constexpr milliseconds kStop{1'200};
  const std::string marker = testing::TempDir() + "frame_reader_started." + std::to_string(::getpid());
  std::remove(marker.c_str());
  const int status = exit_status_after_a_stop(
      [&] {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 2;
        RunningTimeLimit limit(kLimit);
        const pid_t peer = ::fork();
        if (peer == 0) {
          // Writes 100 ms after the continue, when the marker has been removed.
          std::ofstream{marker};
          while (::access(marker.c_str(), F_OK) == 0) std::this_thread::sleep_for(milliseconds(5));
          std::this_thread::sleep_for(milliseconds(100));
          const uint8_t frame[] = {3, 0, 0, 0, 7, 8, 9};
          ::_exit(::write(fds[1], frame, sizeof frame) == ssize_t(sizeof frame) ? 0 : 1);
        }
        std::vector<uint8_t> body;
        const Status st = recv_frame_body(fds[0], body, &limit);
        (void)::waitpid(peer, nullptr, 0);
        if (!st) std::fprintf(stderr, "%s\n", st.error().to_string().c_str());
        return st && body == std::vector<uint8_t>{7, 8, 9} ? 0 : 1;
      },
      marker, kStop);
  EXPECT_EQ(status, 0);
  std::remove(marker.c_str());
}

}  // namespace
}  // namespace ornix
