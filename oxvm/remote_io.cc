/*
 * Adapts the executor's guest I/O interfaces so that each use becomes one OnIoRequest sent to the
 * client. CallbackChannel::call wraps the request in a ServerReply frame and then blocks for
 * exactly one CallbackReply on the same descriptor. install_remote_io builds these adapters from
 * the lists and flags in the environment message. Each adapter holds the channel by reference, so
 * the channel must outlive every use of the environment.
 */
#include "oxvm/remote_io.h"

#include <cstring>

#include "zkvm/host/api/framing.h"
#include "zkvm/host/api/io_callbacks.h"

namespace ornix::oxvm {
namespace {

pb::OnIoRequest posix_request(uint32_t fd, pb::PosixCmd cmd) {
  pb::OnIoRequest r;
  r.kind.emplace<1>(pb::PosixIo{fd, std::move(cmd)});
  return r;
}

class RemoteReader final : public GuestReader {
 public:
  RemoteReader(CallbackChannel& ch, uint32_t fd) : ch_(ch), fd_(fd) {}
  Result<size_t> read(std::span<uint8_t> buf) override {
    pb::PosixCmd cmd;
    // The requested length is clamped to the 32-bit field. An 8 GiB buffer asks for 4294967295
    // bytes.
    cmd.kind.emplace<1>(static_cast<uint32_t>(std::min<size_t>(buf.size(), 0xFFFFFFFFu)));
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, ch_.call(posix_request(fd_, std::move(cmd))));
    // A reply longer than the buffer is rejected before memcpy, so the copy stays inside buf. A
    // shorter reply is returned as a short read.
    if (bytes.size() > buf.size())
      return Error("client answered a read of " + std::to_string(buf.size()) + " bytes with " +
                   std::to_string(bytes.size()));
    std::memcpy(buf.data(), bytes.data(), bytes.size());
    return bytes.size();
  }

 private:
  CallbackChannel& ch_;
  uint32_t fd_;
};

class RemoteWriter final : public GuestWriter {
 public:
  RemoteWriter(CallbackChannel& ch, uint32_t fd) : ch_(ch), fd_(fd) {}
  // The whole span goes in one call. Once the client answers without error, every byte counts as
  // written, and the answer's bytes are ignored.
  Result<size_t> write(std::span<const uint8_t> bytes) override {
    pb::PosixCmd cmd;
    cmd.kind.emplace<2>(bytes.begin(), bytes.end());
    ORNIX_TRY(ch_.call(posix_request(fd_, std::move(cmd))));
    return bytes.size();
  }
  // Nothing is buffered here, so there is nothing to flush.
  Status flush() override { return {}; }

 private:
  CallbackChannel& ch_;
  uint32_t fd_;
};

class RemoteSlice final : public SliceIoHandler {
 public:
  explicit RemoteSlice(CallbackChannel& ch) : ch_(ch) {}
  Result<std::vector<uint8_t>> handle_io(std::string_view channel, std::span<const uint8_t> request) override {
    pb::OnIoRequest r;
    r.kind.emplace<2>(pb::SliceIo{std::string(channel), pb::Bytes(request.begin(), request.end())});
    // The channel name goes with each request, so one handler type serves every listed name. The
    // client's bytes are returned unchanged.
    return ch_.call(std::move(r));
  }

 private:
  CallbackChannel& ch_;
};

class RemoteTrace final : public rv32im::TraceCallback {
 public:
  explicit RemoteTrace(CallbackChannel& ch) : ch_(ch) {}
  Status on_trace_event(const rv32im::TraceEvent& event) override {
    pb::OnIoRequest r;
    r.kind.emplace<3>(trace_event_to_pb(event));
    // Each event costs one round trip, and the answer's bytes are discarded.
    ORNIX_TRY(ch_.call(std::move(r)));
    return {};
  }

 private:
  CallbackChannel& ch_;
};

class RemoteCoprocessor final : public CoprocessorCallback {
 public:
  explicit RemoteCoprocessor(CallbackChannel& ch) : ch_(ch) {}
  Status prove_keccak(const ProveKeccakRequest& request) override {
    pb::OnIoRequest r;
    pb::CoprocessorRequest c;
    c.kind.emplace<1>(keccak_request_to_pb(request));
    r.kind.emplace<4>(std::move(c));
    ORNIX_TRY(ch_.call(std::move(r)));
    return {};
  }

 private:
  CallbackChannel& ch_;
};

}  // namespace

Result<std::vector<uint8_t>> CallbackChannel::call(pb::OnIoRequest request) {
  pb::ServerReply reply;
  pb::ClientCallback callback;
  callback.kind.emplace<1>(std::move(request));
  reply.kind.emplace<1>(std::move(callback));
  ORNIX_TRY(send_frame(fd_, reply));
  ORNIX_ASSIGN_OR_RETURN(pb::CallbackReply answer, recv_frame<pb::CallbackReply>(fd_));
  // Alternative 1 carries the answer's bytes and alternative 2 carries a reason that becomes the
  // error. Any other alternative is treated as malformed.
  switch (answer.kind.index()) {
    case 1: return std::move(std::get<1>(answer.kind));
    case 2: return Error(std::get<2>(answer.kind).reason);
    default: return Error("Malformed error: CallbackReply.kind");
  }
}

// These calls replace the environment's posix_io and slice_io tables as a whole, so only the
// descriptors and names listed in the message are served. For a descriptor listed twice, the later
// assignment wins. Tracing and the coprocessor are added only when their flags are set.
void install_remote_io(ExecutorEnv& env, const pb::ExecutorEnvMessage& m, CallbackChannel& ch) {
  PosixIoTable table;
  for (uint32_t fd : m.read_fds) table.read_fds[fd] = SharedCell<GuestReader>::make<RemoteReader>(ch, fd);
  for (uint32_t fd : m.write_fds) table.write_fds[fd] = SharedCell<GuestWriter>::make<RemoteWriter>(ch, fd);
  env.posix_io = SharedCell<PosixIoTable>::make(std::move(table));
  SliceIoTable slices;
  for (const std::string& name : m.slice_ios) slices.channels[name] = SharedCell<SliceIoHandler>::make<RemoteSlice>(ch);
  env.slice_io = SharedCell<SliceIoTable>::make(std::move(slices));
  if (m.trace_events) env.trace.push_back(std::make_shared<RemoteTrace>(ch));
  if (m.coprocessor) env.coprocessor = SharedCell<CoprocessorCallback>::make<RemoteCoprocessor>(ch);
}

}  // namespace ornix::oxvm
