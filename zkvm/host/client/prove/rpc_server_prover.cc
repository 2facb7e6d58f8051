/*
 * Runs proves on one long-lived server child over a Unix socket pair. launch starts the child
 * holding one socket end, exchange writes one length-prefixed request frame and reads one reply
 * frame, and prove_with_ctx builds the request and turns the reply into a ProveInfo. The socket
 * and the child are shared by every call, and the destructor ends both.
 */
#include "zkvm/host/client/prove/rpc_server_prover.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "common/utf8.h"
#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/api/io_error.h"

namespace ornix {

Result<std::shared_ptr<RpcServerProver>> RpcServerProver::launch(const std::string& server_path) {
  int fds[2];
  // SOCK_CLOEXEC keeps both ends out of any other program exec'd later; the child receives its end
  // through the spawn streams instead.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return os_error(errno);
  std::vector<std::string> args{"--rpc"};
  if (const char* gpus = std::getenv("ORNIX_DEFAULT_PROVER_NUM_GPUS"); gpus && is_valid_utf8(std::string_view(gpus))) {
    args.push_back("--num-gpus");
    args.push_back(gpus);
  }
  // The child's end is passed as the first spawn stream; the other two are given as -1.
  auto child = ChildProcess::spawn(server_path, args, SpawnStreams{fds[1], -1, -1});
  ::close(fds[1]);
  if (!child) {
    ::close(fds[0]);
    return io_error_with_context(std::move(child).error(), "Could not launch \"" + server_path + "\".");
  }
  return std::make_shared<RpcServerProver>(std::move(*child), fds[0]);
}

RpcServerProver::~RpcServerProver() {
  // The server ends when it sees the socket shut down; the child's record ends one that does
  // not within the limit.
  if (::shutdown(socket_, SHUT_RDWR) == 0 && child_.pid() >= 0) (void)child_.wait_for(kServerExitTimeout);
  ::close(socket_);
}

Result<RpcReply> RpcServerProver::exchange(const RpcProveRequest& request) {
  const std::vector<uint8_t> body = serialize_rpc_prove_request(request);
  std::vector<uint8_t> frame;
  // Four bytes for the length header, then the serialized body, written in a single write_all.
  frame.reserve(4 + body.size());
  if (auto st = put_frame_header(frame, body.size()); !st)
    return std::move(st).error().with_context("error sending RPC message");
  frame.insert(frame.end(), body.begin(), body.end());
  if (auto st = write_all(socket_, frame); !st) return std::move(st).error().with_context("error sending RPC message");

  uint8_t header[4];
  if (auto st = read_exact(socket_, header); !st) return std::move(st).error().with_context("error receiving RPC header");
  // The reply length is little-endian: header bytes 10 00 00 00 give 16, and 00 01 00 00 give 256.
  const uint32_t len = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
  // The length is checked before any body bytes are read, so an oversized claim from the server
  // never sizes a buffer.
  if (len > kMaxFrameBody)
    return Error("reply length " + std::to_string(len) + " exceeds the limit of " + std::to_string(kMaxFrameBody) +
                 " bytes")
        .with_context("error receiving RPC header");
  std::vector<uint8_t> reply_body;
  if (auto st = read_body(socket_, reply_body, len); !st)
    return std::move(st).error().with_context("error receiving RPC body");
  auto reply = deserialize_rpc_reply(reply_body);
  // A failed decode is reported under its own context, apart from failures to send or to receive.
  if (!reply) return reply.error().to_error().with_context("error deserializing RPC body");
  return std::move(reply).value();
}

Result<ProveInfo> RpcServerProver::prove_with_ctx(ExecutorEnv env, const VerifierContext&,
                                                  std::span<const uint8_t> image, const ProverOpts&) {
  // The image and the input bytes are copied into the request as byte vectors; the options and the
  // context are not used.
  RpcProveRequest request{std::vector<uint8_t>(image.begin(), image.end()),
                          std::vector<uint8_t>(env.input.begin(), env.input.end()), *env.assumptions.borrow(),
                          env.segment_limit_po2};
  auto reply = exchange(request);
  // After a broken exchange, or a reply for a job that still runs, the socket holds no clean
  // frame boundary any more: the server is ended, and later calls fail on the closed socket.
  if (!reply || reply->status.kind == RpcJobStatus::kRunning) child_.terminate();
  if (!reply) return std::move(reply).error();
  // rpc_reply_result turns a finished reply into either the proving result or an error.
  ORNIX_ASSIGN_OR_RETURN(RpcProveResult result, rpc_reply_result(std::move(*reply)));
  // The server reports segments and cycle counts; the last two statistics fields are set to zero.
  return ProveInfo{std::move(result.receipt), std::nullopt,
                   SessionStats{result.segments, result.total_cycles, result.user_cycles, 0, 0}};
}

// Answered without touching the socket or the child.
Result<Receipt> RpcServerProver::compress(const ProverOpts&, const Receipt&) { return Error("not implemented"); }

}  // namespace ornix
