/*
 * Drives one client exchange with a server child over a shared connection. create checks the
 * server's version before the connector opens its listener, and connect starts the server, sends
 * the hello and checks the reply's version within a running-time limit. prove and compress each
 * open their own connection and send one ServerRequest; prove then answers I/O callbacks until
 * ProveDone, while compress expects a single reply. Both wait for the server's exit and require
 * status 0 before the result asset is decoded. Every frame goes through send_message and
 * recv_message, which hold the connection's lock.
 */
#include "zkvm/host/api/server_client.h"

#include <chrono>

#include "common/debug_text.h"
#include "common/input_file.h"
#include "common/utf8.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/api/io_callbacks.h"
#include "zkvm/host/api/io_error.h"
#include "zkvm/host/api/running_time_limit.h"
#include "zkvm/host/api/server_version.h"
#include "zkvm/host/protos/claim_convert.h"
#include "zkvm/host/protos/receipt_convert.h"

namespace ornix {
namespace {

// The whole hello reply must come within this running time (time this process was stopped does
// not count), so a server that connects and then hangs, or trickles its reply, cannot block the
// client for ever. Later replies have no limit: proving takes what it takes.
constexpr std::chrono::seconds kHelloReplyTimeout{10};

// A server's error text, made safe to print before it becomes our error message.
std::string server_text(const std::string& reason) { return printable_text(reason, kMaxPeerTextBytes); }

// Sets kind to its alternative 1, default-constructed; prove and compress send this with each
// request.
pb::AssetRequest inline_request() {
  pb::AssetRequest r;
  r.kind.emplace<1>();
  return r;
}

}  // namespace

// The frame is written while the connection's lock is held; once the lock is broken, the lock
// error is returned and nothing is sent.
template <pb::Message M>
Status send_message(const SharedConnection& c, const M& message) {
  return c->with_lock([&](ServerConnection& conn) -> Status { return send_frame(conn.stream(), message); });
}

template <pb::Message M>
Result<M> recv_message(const SharedConnection& c) {
  return c->with_lock([&](ServerConnection& conn) -> Result<M> { return recv_frame<M>(conn.stream()); });
}

Result<int> close_connection(const SharedConnection& c) {
  return c->with_lock([&](ServerConnection& conn) -> Result<int> { return conn.close(); });
}

// Brace order follows the message fields: major, minor, patch, pre, build.
pb::SemanticVersion semantic_version_to_pb(const SemVer& v) { return {v.major, v.minor, v.patch, v.pre, v.build}; }

// Rebuilds the text form and reparses it, so any field that SemVer::parse rejects makes the whole
// version an error. Example: {1, 2, 3, "rc.1", "b5"} gives "1.2.3-rc.1+b5".
Result<SemVer> semantic_version_from_pb(pb::SemanticVersion m) {
  std::string text = std::to_string(m.major) + "." + std::to_string(m.minor) + "." + std::to_string(m.patch);
  if (!m.pre.empty()) text += "-" + m.pre;
  if (!m.build.empty()) text += "+" + m.build;
  return SemVer::parse(text);
}

// The version check runs first, so an incompatible server fails here before any connector or
// listener exists.
Result<ServerClient> ServerClient::create(const std::string& server_path) {
  ORNIX_TRY(check_server_version(server_path));
  ORNIX_ASSIGN_OR_RETURN(auto connector, ServerProcessConnector::create(server_path));
  return ServerClient(std::move(connector));
}

Result<SharedConnection> ServerClient::connect() {
  ORNIX_ASSIGN_OR_RETURN(SharedConnection conn, connector_->connect());
  const SemVer client = client_version();
  ORNIX_TRY(send_message(conn, pb::HelloRequest{semantic_version_to_pb(client)}));
  // The limit starts after the hello is sent and only bounds receiving the reply, which recv_frame
  // measures against it in running time.
  RunningTimeLimit limit(kHelloReplyTimeout);
  auto reply = conn->with_lock(
      [&](ServerConnection& c) -> Result<pb::HelloReply> { return recv_frame<pb::HelloReply>(c.stream(), &limit); });
  if (!reply) return std::move(reply).error();
  // Alternative 1 is the accepted hello. Alternative 2 carries a refusal: the server is waited
  // for, and its reason, made printable, becomes the error, unless closing fails first.
  switch (reply->kind.index()) {
    case 1: break;
    case 2: {
      ORNIX_TRY(close_connection(conn));
      return Error(server_text(std::get<2>(reply->kind).reason));
    }
    default: return malformed_error("HelloReply.kind");
  }
  auto& ok = std::get<1>(reply->kind);
  // A missing version counts as a malformed reply, not as an incompatible one.
  if (!ok.version) return malformed_error("HelloReply.Ok.version");
  ORNIX_ASSIGN_OR_RETURN(SemVer server, semantic_version_from_pb(std::move(*ok.version)));
  // Uses the same rule as the --version check: a release client needs an equal major.minor, and a
  // pre-release client needs the exact version.
  if (!is_compatible_version(client, server))
    return error_from_string("incompatible server version: " + server_version_text(server));
  return conn;
}

pb::ProverOptsMessage prover_opts_to_pb(const ProverOpts& o) {
  return {o.hashfn, o.extra_flag, static_cast<int32_t>(o.receipt_kind), digests_to_pb(o.control_ids),
          o.max_segment_po2, o.dev_mode};
}

pb::ExecutorEnvMessage executor_env_to_pb(const ExecutorEnv& env, pb::Asset program) {
  pb::ExecutorEnvMessage m;
  m.binary = std::move(program);
  m.env_vars = pb::StringMap(env.env_vars.begin(), env.env_vars.end());
  // Only channel names and descriptor numbers are sent; the handlers stay in env, which prove
  // later passes to handle_io_request.
  for (const auto& [name, handler] : env.slice_io.borrow()->channels) m.slice_ios.push_back(name);
  {
    const auto io = env.posix_io.borrow();
    for (const auto& [fd, reader] : io->read_fds) m.read_fds.push_back(fd);
    for (const auto& [fd, writer] : io->write_fds) m.write_fds.push_back(fd);
  }
  m.segment_limit_po2 = env.segment_limit_po2;
  m.session_limit = env.session_limit;
  m.keccak_max_po2 = env.keccak_max_po2;
  m.args = env.args;
  // Only the presence of trace events is sent: an empty trace_events value is set when env.trace
  // has any entry.
  if (!env.trace.empty()) m.trace_events.emplace();
  if (env.pprof_out) m.pprof_out = utf8_lossy(*env.pprof_out);
  m.segment_path = utf8_lossy(segment_dir_path(env.segment_path));
  for (const AssumptionReceipt& a : *env.assumptions.borrow()) m.assumptions.push_back(assumption_receipt_to_pb(a));
  m.coprocessor = bool(env.coprocessor);
  if (env.work_nonce) {
    // The job identity of the work nonce: job number (8 bytes), then the 20-byte log.
    for (int i = 0; i < 8; ++i) m.wkpr_job_id.push_back(static_cast<uint8_t>(env.work_nonce->job >> (8 * i)));
    for (uint32_t w : env.work_nonce->log)
      for (int i = 0; i < 4; ++i) m.wkpr_job_id.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return m;
}

Result<std::vector<uint8_t>> asset_as_bytes(const pb::Asset& asset) {
  switch (asset.kind.index()) {
    case pb::kAssetInline: return std::get<pb::kAssetInline>(asset.kind);
    // A path stands in for inline bytes, so it holds at most what one frame may carry.
    case pb::kAssetPath: return read_whole_file(std::get<pb::kAssetPath>(asset.kind), kMaxFrameBody);
    // A redis asset has no local bytes to return here, so it is refused.
    case pb::kAssetRedis: return Error("as_bytes not supported for redis");
    default: return malformed_error("Asset.kind");
  }
}

Result<ProveInfo> ServerClient::prove(const ExecutorEnv& env, const ProverOpts& opts, pb::Asset program) {
  ORNIX_ASSIGN_OR_RETURN(SharedConnection conn, connect());
  // A path asset must be UTF-8; a failure here returns after connect, and releasing the connection
  // closes its stream and ends the server.
  if (program.kind.index() == pb::kAssetPath) {
    ORNIX_ASSIGN_OR_RETURN(std::string text, path_to_utf8_string(std::get<pb::kAssetPath>(program.kind)));
    program.kind.emplace<pb::kAssetPath>(std::move(text));
  }
  {
    pb::ServerRequest request;
    request.kind.emplace<1>(pb::ProveRequest{executor_env_to_pb(env, std::move(program)), prover_opts_to_pb(opts),
                                             inline_request()});
    ORNIX_TRY(send_message(conn, request));
  }
  for (;;) {
    ORNIX_ASSIGN_OR_RETURN(pb::ServerReply reply, recv_message<pb::ServerReply>(conn));
    // Alternative 2 is a server error: prove ends at once, without waiting for the server's exit.
    if (reply.kind.index() == 2) return Error(server_text(std::get<2>(reply.kind).reason));
    if (reply.kind.index() != 1) return malformed_error("ServerReply.kind");
    pb::ClientCallback& callback = std::get<1>(reply.kind);
    switch (callback.kind.index()) {
      // An I/O request is served against env, and either its result or the outermost error text is
      // sent back. The loop then reads the next reply.
      case 1: {
        auto result = handle_io_request(env, std::move(std::get<1>(callback.kind)));
        pb::CallbackReply answer;
        if (result)
          answer.kind.emplace<1>(std::move(*result));
        else
          answer.kind.emplace<2>(pb::GenericError{outermost_text(result.error())});
        ORNIX_TRY(send_message(conn, answer));
        continue;
      }
      // Callback kinds 2 and 3 are refused by this client and end the exchange.
      case 2:
      case 3: return Error("Illegal client callback");
      case 4: break;
      default: return malformed_error("ServerReply.Ok.kind");
    }
    pb::OnProveDone& done = std::get<4>(callback.kind);
    if (!done.prove_info) return malformed_error("ServerReply.Ok.ProveDone.prove_info");
    // The server is waited for before the result is decoded; a nonzero exit status discards the
    // result.
    ORNIX_ASSIGN_OR_RETURN(int code, close_connection(conn));
    if (code != 0) return Error("Child finished with: " + std::to_string(code));
    // The result asset may be inline or a path to a file of at most one frame body.
    ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, asset_as_bytes(*done.prove_info));
    ORNIX_ASSIGN_OR_RETURN(pb::ProveInfo info, pb::decode<pb::ProveInfo>(bytes));
    return prove_info_from_pb(std::move(info));
  }
}

Result<Receipt> ServerClient::compress(const ProverOpts& opts, std::vector<uint8_t> receipt_bytes) {
  ORNIX_ASSIGN_OR_RETURN(SharedConnection conn, connect());
  {
    pb::ServerRequest request;
    pb::Asset receipt;
    receipt.kind.emplace<pb::kAssetInline>(std::move(receipt_bytes));
    request.kind.emplace<2>(pb::CompressRequest{prover_opts_to_pb(opts), std::move(receipt), inline_request()});
    ORNIX_TRY(send_message(conn, request));
  }
  ORNIX_ASSIGN_OR_RETURN(pb::CompressReply reply, recv_message<pb::CompressReply>(conn));
  // Overwritten by every case that does not return, so that both a result and a server error reach
  // the close below.
  Result<Receipt> result = Error("");
  switch (reply.kind.index()) {
    case 1: {
      auto& ok = std::get<1>(reply.kind);
      if (!ok.receipt) return malformed_error("CompressReply.Ok.receipt");
      ORNIX_ASSIGN_OR_RETURN(std::vector<uint8_t> data, asset_as_bytes(*ok.receipt));
      ORNIX_ASSIGN_OR_RETURN(pb::Receipt message, pb::decode<pb::Receipt>(data));
      result = receipt_from_pb(std::move(message));
      break;
    }
    case 2: result = Error(server_text(std::get<2>(reply.kind).reason)); break;
    default: return malformed_error("CompressReply.kind");
  }
  // Reached after an Ok reply and after a server error alike. A nonzero exit status replaces
  // either outcome.
  ORNIX_ASSIGN_OR_RETURN(int code, close_connection(conn));
  if (code != 0) return Error("Child finished with: " + std::to_string(code));
  return result;
}

// Explicit instantiations, so that other translation units can call these templates for
// CallbackReply and ServerReply without seeing their definitions.
template Status send_message(const SharedConnection&, const pb::CallbackReply&);
template Result<pb::ServerReply> recv_message(const SharedConnection&);

}  // namespace ornix
