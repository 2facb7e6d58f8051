/*
 * Serves prove requests over a framed binary protocol on one descriptor, one reply frame per
 * request frame. Each body is deserialized and proved with default prover options, then answered
 * with a status and the elapsed time. A bad request produces a failed status, not an exit. The
 * loop ends only when a read or write fails.
 */
#include "oxvm/rpc_server.h"

#include <chrono>
#include <cstdio>

#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/server/prove/backend_factory.h"

namespace ornix::oxvm {
namespace {

Result<RpcProveResult> prove_request(RpcProveRequest request) {
  ExecutorEnv env = default_executor_env();
  env.input = SharedBytes(std::move(request.input));
  // The guest's stdin reads the same bytes as its input.
  env.posix_io.borrow_mut()->set_stdin_bytes(env.input);
  env.segment_limit_po2 = request.segment_limit_po2;
  *env.assumptions.borrow_mut() = std::move(request.assumptions);
  const ProverOpts opts = ProverOpts::default_opts();
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = opts.dev_mode;
  ORNIX_ASSIGN_OR_RETURN(ProveInfo info, get_prover_backend(opts)->prove_with_ctx(std::move(env), ctx, request.program));
  return RpcProveResult{info.stats.segments, info.stats.user_cycles, info.stats.total_cycles, std::move(info.receipt)};
}

}  // namespace

int serve_rpc(int fd) {
  for (;;) {
    std::vector<uint8_t> body;
    // Any failure to read a frame, not only a closed socket, ends serving with status 0.
    if (auto st = recv_frame_body(fd, body); !st) return 0;  // the client is gone or shut the socket down
    const auto start = std::chrono::steady_clock::now();
    RpcReply reply;
    auto request = deserialize_rpc_prove_request(body);
    Result<RpcProveResult> result =
        request ? prove_request(std::move(*request)) : Result<RpcProveResult>(request.error().to_error());
    if (result) {
      reply.status.kind = RpcJobStatus::kSucceeded;
      reply.status.result = std::move(*result);
    } else {
      reply.status.kind = RpcJobStatus::kFailed;
      reply.status.text = result.error().to_string();
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    // Splits nanoseconds into whole seconds and a remainder. For example, 1,500,000,000 ns becomes
    // 1 s and 500,000,000 ns.
    reply.elapsed = Duration{static_cast<uint64_t>(ns / 1'000'000'000), static_cast<uint32_t>(ns % 1'000'000'000)};
    const std::vector<uint8_t> out = serialize_rpc_reply(reply);
    std::vector<uint8_t> frame;
    // If the header cannot be written or the reply cannot be sent, the loop stops with status 1
    // instead of reading the next request.
    if (!put_frame_header(frame, out.size())) return 1;
    frame.insert(frame.end(), out.begin(), out.end());
    if (!write_all(fd, frame)) return 1;
  }
}

}  // namespace ornix::oxvm
