#include "zkvm/host/api/framing.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/fatal.h"
#include "zkvm/host/api/io_error.h"

namespace ornix {
namespace {

struct ThreadFrameBuffer {
  std::vector<uint8_t> bytes;
  bool in_use = false;
};
thread_local ThreadFrameBuffer t_frame;

// Waits until `fd` has bytes (or its end) to read, spending the limit in slices. What has
// already arrived is read also once the limit is spent (this process may have been stopped, or
// the machine suspended, while the peer answered): only a wait that ends with nothing to read
// times out.
Status await_readable(int fd, RunningTimeLimit& limit) {
  for (;;) {
    const bool spent = limit.expired();
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, spent ? 0 : static_cast<int>(limit.begin_slice().count()));
    if (r > 0) return {};
    if (r < 0 && errno != EINTR) return os_error(errno);
    if (r == 0 && spent) return Error("timed out waiting for the peer");
  }
}

}  // namespace

FrameBuffer::FrameBuffer() : buf_(&t_frame.bytes) {
  if (t_frame.in_use) fatal("frame buffer already in use on this thread");
  t_frame.in_use = true;
}
FrameBuffer::~FrameBuffer() { t_frame.in_use = false; }

Status write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return Error("failed to write whole buffer");
    done += static_cast<size_t>(n);
  }
  return {};
}

Status read_exact(int fd, std::span<uint8_t> bytes, ReadDeadline deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (deadline != nullptr) ORNIX_TRY(await_readable(fd, *deadline));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return Error("failed to fill whole buffer");
    done += static_cast<size_t>(n);
  }
  return {};
}

Status put_frame_header(std::vector<uint8_t>& out, uint64_t body_len) {
  if (body_len > 0xFFFFFFFFull)
    return Error("message of " + std::to_string(body_len) + " bytes does not fit in a frame");
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(body_len >> (8 * i)));
  return {};
}

Status recv_frame_body(int fd, std::vector<uint8_t>& buf, ReadDeadline deadline) {
  buf.resize(4);
  if (auto st = read_exact(fd, buf, deadline); !st)
    return io_error_with_static_context(std::move(st).error(), "rx len failed");
  const uint32_t len = uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
  if (len > kMaxFrameBody)
    return io_error_with_static_context(Error("frame length " + std::to_string(len) + " exceeds the limit of " +
                                              std::to_string(kMaxFrameBody) + " bytes"),
                                        "rx len failed");
  if (auto st = read_body(fd, buf, len, deadline); !st)
    return io_error_with_static_context(std::move(st).error(), "rx payload failed");
  return {};
}

Status read_body(int fd, std::vector<uint8_t>& buf, uint32_t len, ReadDeadline deadline) {
  // Room for the first 64 KiB, then doubling: what is allocated stays within twice what has
  // arrived, whatever length the peer announced.
  constexpr size_t kFirstStep = 64 * 1024;
  buf.clear();
  while (buf.size() < len) {
    const size_t have = buf.size();
    const size_t step = std::min<size_t>(len - have, std::max(kFirstStep, have));
    buf.resize(have + step);
    ORNIX_TRY(read_exact(fd, std::span<uint8_t>(buf).subspan(have, step), deadline));
  }
  return {};
}

}  // namespace ornix
