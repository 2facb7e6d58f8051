// Frames read with a deadline: what has arrived is read whenever the reader gets to it, also
// past the deadline (the reader may have been stopped, or the machine suspended, while the peer
// answered); only a wait that ends with nothing to read times out.
#include "zkvm/host/api/framing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
    milliseconds deadline;        // from the start of the read; negative: already passed
    std::string expected;         // the body as text of bytes, or the error
  } cases[] = {
      {"whole frame, deadline long past", frame, {}, milliseconds(-12'000), "789"},
      {"whole frame, deadline now", frame, {}, milliseconds(0), "789"},
      {"frame in time", {}, frame, milliseconds(5'000), "789"},
      {"nothing, deadline passed", {}, {}, milliseconds(-12'000), "rx len failed: timed out waiting for the peer"},
      {"nothing in time", {}, {}, milliseconds(100), "rx len failed: timed out waiting for the peer"},
      {"header only, deadline passed", {3, 0, 0, 0}, {}, milliseconds(-1),
       "rx payload failed: timed out waiting for the peer"},
      {"rest too late", {3, 0, 0, 0, 7}, {8, 9}, milliseconds(10),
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
    const Status st = recv_frame_body(fds[0], body, steady_clock::now() + c.deadline);
    peer.join();
    std::string got;
    if (st)
      for (uint8_t b : body) got += static_cast<char>('0' + b);
    EXPECT_EQ(st ? got : st.error().to_string(), c.expected) << c.name;
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

}  // namespace
}  // namespace ornix
