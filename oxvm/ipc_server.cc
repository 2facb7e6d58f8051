/*
 * Runs one client session of the port server over a loopback TCP connection. It exchanges hello
 * frames and checks version compatibility, then reads a single ServerRequest. That request is
 * dispatched to serve_prove or serve_compress, and one reply frame is sent. While proving, the
 * guest's I/O goes back to the client as callback frames on the same socket through
 * CallbackChannel, ahead of the final reply. Every failure path returns exit status 1.
 */
#include "oxvm/ipc_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "common/semver.h"
#include "oxvm/remote_io.h"
#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/api/server_client.h"
#include "zkvm/host/api/server_version.h"
#include "zkvm/host/protos/claim_convert.h"
#include "zkvm/host/protos/receipt_convert.h"
#include "zkvm/host/server/prove/backend_factory.h"

namespace ornix::oxvm {
namespace {

// With no message the defaults are returned unchanged. Otherwise the message's fields overwrite
// them, and control_ids is cleared first so the client's list replaces the defaults instead of
// adding to them.
Result<ProverOpts> prover_opts_from_pb(const std::optional<pb::ProverOptsMessage>& m) {
  ProverOpts opts = ProverOpts::default_opts();
  if (!m) return opts;
  opts.hashfn = m->hashfn;
  opts.extra_flag = m->extra_flag;
  // Only values 0 to 2 are cast, so the enum never holds a value outside that range.
  if (m->receipt_kind < 0 || m->receipt_kind > 2) return Error("unknown receipt kind " + std::to_string(m->receipt_kind));
  opts.receipt_kind = static_cast<ReceiptKind>(m->receipt_kind);
  opts.control_ids.clear();
  for (const pb::Digest& d : m->control_ids) {
    ORNIX_ASSIGN_OR_RETURN(Digest id, digest_from_pb(d));
    opts.control_ids.push_back(id);
  }
  // The wire field is wider than 32 bits, so too large a value is rejected instead of truncated.
  if (m->max_segment_po2 > 0xFFFFFFFFull) return Error("max_segment_po2 out of range");
  opts.max_segment_po2 = static_cast<uint32_t>(m->max_segment_po2);
  opts.dev_mode = m->dev_mode;
  return opts;
}

// An empty pprof_out or segment_path keeps the default. Assumptions are decoded in order, and the
// first bad one fails the whole environment.
Result<ExecutorEnv> env_from_pb(const pb::ExecutorEnvMessage& m, CallbackChannel& channel) {
  ExecutorEnv env = default_executor_env();
  env.env_vars = std::map<std::string, std::string>(m.env_vars.begin(), m.env_vars.end());
  env.args = m.args;
  env.segment_limit_po2 = m.segment_limit_po2;
  env.session_limit = m.session_limit;
  env.keccak_max_po2 = m.keccak_max_po2;
  if (!m.pprof_out.empty()) env.pprof_out = m.pprof_out;
  if (!m.segment_path.empty()) env.segment_path = m.segment_path;
  if (!m.wkpr_job_id.empty()) {
    // The job number (8 bytes), then the 20-byte log, both little-endian.
    if (m.wkpr_job_id.size() != 28) return Error("Malformed error: ExecutorEnvMessage.wkpr_job_id");
    auto byte = [&](size_t i) { return uint64_t{m.wkpr_job_id[i]}; };
    WkprNonce nonce;
    for (size_t i = 0; i < 8; ++i) nonce.job |= byte(i) << (8 * i);
    // Bytes 8 to 27 fill five 32-bit words, four bytes per word with the lowest byte first. For
    // example, i = 5 (byte 13) lands in log[1], bits 8 to 15.
    for (size_t i = 0; i < 20; ++i) nonce.log[i / 4] |= static_cast<uint32_t>(byte(8 + i) << (8 * (i % 4)));
    env.work_nonce = nonce;
  }
  for (const pb::AssumptionReceiptMessage& a : m.assumptions) {
    ORNIX_ASSIGN_OR_RETURN(AssumptionReceipt entry, assumption_receipt_from_pb(a));
    env.assumptions.borrow_mut()->push_back(std::move(entry));
  }
  // This runs last, so the remote readers, writers and callbacks are attached to the finished
  // environment and hold the channel.
  install_remote_io(env, m, channel);
  return env;
}

// A binary is required before any options are parsed. The verifier context takes dev_mode from the
// same options the backend is chosen by.
Result<pb::Bytes> serve_prove(pb::ProveRequest request, CallbackChannel& channel) {
  if (!request.env) return Error("Malformed error: ProveRequest.env");
  if (!request.env->binary) return Error("Malformed error: ExecutorEnvMessage.binary");
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> program, asset_as_bytes(*request.env->binary));
  ORNIX_ASSIGN_OR_RETURN(ProverOpts opts, prover_opts_from_pb(request.opts));
  ORNIX_ASSIGN_OR_RETURN(ExecutorEnv env, env_from_pb(*request.env, channel));
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = opts.dev_mode;
  ORNIX_ASSIGN_OR_RETURN(ProveInfo info, get_prover_backend(opts)->prove_with_ctx(std::move(env), ctx, program));
  return pb::encode(prove_info_to_pb(info));
}

Result<pb::Bytes> serve_compress(pb::CompressRequest request) {
  if (!request.receipt) return Error("Malformed error: CompressRequest.receipt");
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, asset_as_bytes(*request.receipt));
  // The deserializer's own error type is converted to Error with to_error before it is returned.
  auto receipt = deserialize_receipt_from_bytes(bytes);
  if (!receipt) return receipt.error().to_error();
  ORNIX_ASSIGN_OR_RETURN(ProverOpts opts, prover_opts_from_pb(request.opts));
  ORNIX_ASSIGN_OR_RETURN(Receipt compressed, get_prover_backend(opts)->compress(opts, *receipt));
  return pb::encode(receipt_to_pb(compressed));
}

// On a failed connect the socket is closed, so -1 leaves no descriptor open. SOCK_CLOEXEC keeps
// the socket out of programs this process executes.
int connect_loopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Prints the reason to stderr and returns 1, so callers can return it directly as the exit status.
int fail(const std::string& text) {
  std::fprintf(stderr, "oxvm: %s\n", text.c_str());
  return 1;
}

pb::GenericError generic_error(const Error& e) { return pb::GenericError{e.to_string()}; }

}  // namespace

int serve_port(uint16_t port) {
  const int fd = connect_loopback(port);
  if (fd < 0) return fail("cannot connect to 127.0.0.1:" + std::to_string(port));
  auto hello = recv_frame<pb::HelloRequest>(fd);
  if (!hello) return fail(hello.error().to_string());
  const SemVer mine = *SemVer::parse(kServerVersion);
  pb::HelloReply hello_reply;
  // A missing version becomes an error here, so the rejection branch below handles it like an
  // unparseable one.
  Result<SemVer> client = hello->version ? semantic_version_from_pb(*hello->version)
                                         : Result<SemVer>(Error("Malformed error: HelloRequest.version"));
  if (!client || !is_compatible_version(mine, *client)) {
    // The reason is the parse error, or the client's version when it parsed but is not compatible.
    // The send result is ignored because the exit status is 1 either way.
    hello_reply.kind.emplace<2>(pb::GenericError{client ? "incompatible client version: " + client->to_string()
                                                        : client.error().to_string()});
    (void)send_frame(fd, hello_reply);
    return 1;
  }
  hello_reply.kind.emplace<1>(pb::HelloResult{semantic_version_to_pb(mine)});
  if (auto st = send_frame(fd, hello_reply); !st) return fail(st.error().to_string());

  auto request = recv_frame<pb::ServerRequest>(fd);
  if (!request) return fail(request.error().to_string());
  // The channel shares fd, so callback frames sent during proving come before the final reply on
  // the same socket.
  CallbackChannel channel(fd);
  // Alternative 1 is prove and alternative 2 is compress. Any other request, including alternative
  // 0, gets an error inside a CompressReply.
  if (request->kind.index() == 1) {
    auto info = serve_prove(std::move(std::get<1>(request->kind)), channel);
    pb::ServerReply reply;
    if (info) {
      pb::Asset asset;
      asset.kind.emplace<pb::kAssetInline>(std::move(*info));
      pb::ClientCallback done;
      // A successful proof travels as an OnProveDone callback, while a failure is sent as
      // alternative 2 of the ServerReply.
      done.kind.emplace<4>(pb::OnProveDone{std::move(asset)});
      reply.kind.emplace<1>(std::move(done));
    } else {
      reply.kind.emplace<2>(generic_error(info.error()));
    }
    if (auto st = send_frame(fd, reply); !st) return fail(st.error().to_string());
    // The exit status is 0 only when a result, not an error, was sent.
    return info ? 0 : 1;
  }
  pb::CompressReply reply;
  Result<pb::Bytes> compressed = request->kind.index() == 2 ? serve_compress(std::move(std::get<2>(request->kind)))
                                                            : Result<pb::Bytes>(Error("unsupported server request"));
  if (compressed) {
    pb::Asset asset;
    asset.kind.emplace<pb::kAssetInline>(std::move(*compressed));
    reply.kind.emplace<1>(pb::CompressResult{std::move(asset)});
  } else {
    reply.kind.emplace<2>(generic_error(compressed.error()));
  }
  if (auto st = send_frame(fd, reply); !st) return fail(st.error().to_string());
  return compressed ? 0 : 1;
}

}  // namespace ornix::oxvm
