// Frames on a stream socket: a 32-bit little-endian body length, then the body. Every frame
// of a thread passes through that thread's one growable buffer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"
#include "zkvm/host/api/running_time_limit.h"
#include "zkvm/host/protos/pb_codec.h"

namespace ornix {

// The largest body a peer may announce: a length beyond it is refused before anything is
// read, and room for a body within it is made only as its bytes arrive.
inline constexpr uint32_t kMaxFrameBody = 1u << 30;

// Sends every byte (a closed peer is an error, never SIGPIPE); "failed to write whole
// buffer" when the socket takes no more.
Status write_all(int fd, std::span<const uint8_t> bytes);
// When a read must be over: a limit of running time that holds for all bytes together, however
// slowly they come, and that the reads spend as they wait; null for none. What has arrived is
// read also once the limit is spent: only a wait that ends with nothing to read times out.
using ReadDeadline = RunningTimeLimit*;

// Receives exactly the buffer's size; "failed to fill whole buffer" when the peer closes
// first, "timed out waiting for the peer" when the limit is spent first.
Status read_exact(int fd, std::span<uint8_t> bytes, ReadDeadline deadline = nullptr);

// The calling thread's frame buffer, held for one frame; nested use is a broken invariant.
class FrameBuffer {
 public:
  FrameBuffer();
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  std::vector<uint8_t>& bytes() { return *buf_; }

 private:
  std::vector<uint8_t>* buf_;
};

// The body's length as the 4-byte header, or an error when it does not fit in 32 bits.
Status put_frame_header(std::vector<uint8_t>& out, uint64_t body_len);

// Writes one frame holding the message.
template <pb::Message M>
Status send_frame(int fd, const M& message) {
  FrameBuffer frame;
  std::vector<uint8_t>& buf = frame.bytes();
  buf.clear();
  ORNIX_TRY(put_frame_header(buf, pb::encoded_len(message)));
  pb::encode_append(buf, message);
  return write_all(fd, buf);
}

// Reads a body of `len` bytes into `buf` (its content replaced), making room as the bytes
// arrive: a peer that announces a large body and sends little costs little memory.
Status read_body(int fd, std::vector<uint8_t>& buf, uint32_t len, ReadDeadline deadline = nullptr);

// Reads one frame's body (at most kMaxFrameBody bytes) into `buf`, the whole frame within the
// limit. Failures: "rx len failed" and "rx payload failed" over the I/O error.
Status recv_frame_body(int fd, std::vector<uint8_t>& buf, ReadDeadline deadline = nullptr);

// Reads one frame and decodes it as M: "rx decode failed" over the decoder's error.
template <pb::Message M>
Result<M> recv_frame(int fd, ReadDeadline deadline = nullptr) {
  FrameBuffer frame;
  ORNIX_TRY(recv_frame_body(fd, frame.bytes(), deadline));
  auto decoded = pb::decode_message<M>(frame.bytes());
  if (!decoded) return decoded.error().to_error().with_context("rx decode failed");
  return std::move(decoded).value();
}

}  // namespace ornix
