// A server that misbehaves on purpose, chosen by ORNIX_STAND_IN_MODE; "--version" prints
// ORNIX_STAND_IN_VERSION (default "oxvm 3.0.6" and a line feed) and exits with
// ORNIX_STAND_IN_VERSION_STATUS.
// ORNIX_STAND_IN_LINGER: after its part of the exchange the server stays alive for a minute
// without reading its connection ("deaf": and ignores SIGTERM).
// ORNIX_STAND_IN_PORT_FILE: the "--port" server writes its port to that file and connects only
// once the file's name with ".go" appended exists.
// ORNIX_STAND_IN_ASSET_PATH: the "done_path" mode names that file as the ProveInfo.
// ORNIX_STAND_IN_SIGNALS_FILE: the server first writes the "SigBlk:" and "SigIgn:" lines of
// its /proc status, the signals it was started with blocked and ignored, to that file.
// ORNIX_STAND_IN_PID_FILE: the "rpc_bad_journal" server starts a `sleep` of its own, which
// holds its standard output, and writes that process's id to this file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "zkvm/codec/rpc_bytes.h"
#include "zkvm/host/api/framing.h"
#include "zkvm/host/protos/receipt_convert.h"

using namespace ornix;

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

void drain(int fd) {
  char buf[256];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

void send_raw(int fd, std::vector<uint8_t> bytes) { (void)write_all(fd, bytes); }

template <typename M>
void send(int fd, const M& m) {
  (void)send_frame(fd, m);
}

// A fake receipt of a halted run that committed `journal`.
Receipt fake_receipt(std::vector<uint8_t> journal = {}) {
  const auto state = MaybePruned<SystemState>::from_value(SystemState{0x10000, Digest{}});
  const Output output{MaybePruned<std::vector<uint8_t>>::from_value(journal), MaybePruned<Assumptions>::from_value({})};
  const ReceiptClaim claim{state, state, ExitCode::halted(0), absent_input(), present_output(output)};
  return Receipt{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_value(claim)}},
                 Journal{std::move(journal)}, ReceiptMetadata{}};
}

pb::Bytes fake_prove_info() {
  return pb::encode(prove_info_to_pb(ProveInfo{fake_receipt(), std::nullopt, SessionStats{}}));
}

// The reply of an "actor" job, framed.
std::vector<uint8_t> rpc_reply_frame(RpcJobStatus status) {
  const std::vector<uint8_t> body = serialize_rpc_reply(RpcReply{std::move(status), Duration{}});
  std::vector<uint8_t> frame;
  (void)put_frame_header(frame, body.size());
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// A ProveInfo of 10 MB whose composite receipt holds nothing but empty assumption receipts,
// 2 bytes each.
pb::Bytes empty_assumptions_prove_info() {
  pb::CompositeReceipt composite;
  for (int i = 0; i < 5000000; ++i) composite.assumption_receipts.push_back({});
  pb::ProveInfo info;
  info.receipt.emplace().version = pb::CompatVersion{1};
  info.receipt->inner.emplace().kind.emplace<1>(std::move(composite));
  return pb::encode(info);
}

pb::ServerReply done_reply(bool by_path = false, pb::Bytes info = fake_prove_info()) {
  pb::ServerReply reply;
  pb::Asset asset;
  if (by_path)
    asset.kind.emplace<pb::kAssetPath>(env_or("ORNIX_STAND_IN_ASSET_PATH", ""));
  else
    asset.kind.emplace<pb::kAssetInline>(std::move(info));
  reply.kind.emplace<1>().kind.emplace<4>(pb::OnProveDone{asset});
  return reply;
}

int linger_if_asked(int status) {
  const std::string linger = env_or("ORNIX_STAND_IN_LINGER", "");
  if (linger.empty()) return status;
  ::sleep(60);
  return status;
}

// Publishes the port, then waits (at most 20 seconds) for the go-ahead.
void await_go_ahead(const char* port) {
  const std::string file = env_or("ORNIX_STAND_IN_PORT_FILE", "");
  if (file.empty()) return;
  const std::string tmp = file + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fputs(port, f);
    std::fclose(f);
    std::rename(tmp.c_str(), file.c_str());
  }
  const std::string go = file + ".go";
  for (int i = 0; i < 2000 && ::access(go.c_str(), F_OK) != 0; ++i) ::usleep(10000);
}

int serve(int fd, const std::string& mode) {
  if (mode == "hang_before_hello") return drain(fd), 0;
  auto hello = recv_frame<pb::HelloRequest>(fd);
  if (!hello) return 2;
  if (mode == "close_after_hello") return ::close(fd), 0;
  if (mode == "empty_hello_reply") return send_raw(fd, {0, 0, 0, 0}), drain(fd), 0;
  pb::HelloReply reply;
  if (mode == "hello_error") {
    reply.kind.emplace<2>(pb::GenericError{"busy"});
    send(fd, reply);
    return 1;
  }
  if (mode == "slow_hello") {
    // Announces a 1 GiB reply, then sends one byte every 2 seconds for 30 seconds.
    send_raw(fd, {0, 0, 0, 0x40});
    for (int i = 0; i < 15; ++i) ::sleep(2), send_raw(fd, {0});
    return 0;
  }
  // A pre-release of 1 MiB: with a control character (no version at all), or well formed
  // in a version of the wrong minor.
  const bool long_pre = mode == "hello_long_pre" || mode == "hello_long_version";
  const std::string pre = !long_pre ? "" : (mode == "hello_long_pre" ? "\x1b" : "") + std::string(1 << 20, 'a');
  const bool wrong_minor = mode == "incompatible" || mode == "hello_long_version";
  reply.kind.emplace<1>(pb::HelloResult{pb::SemanticVersion{3, wrong_minor ? 1u : 0u, 9, pre, ""}});
  send(fd, reply);
  if (wrong_minor || long_pre) return drain(fd), 0;
  if (!recv_frame<pb::ServerRequest>(fd)) return 2;
  if (mode == "killed") ::raise(SIGKILL);
  if (mode == "huge_frame") return send_raw(fd, {0xFF, 0xFF, 0xFF, 0xFF}), drain(fd), 0;
  if (mode == "gib_frame") return send_raw(fd, {0, 0, 0, 0x40, 1, 2, 3, 4, 5}), 0;
  if (mode == "truncated") return send_raw(fd, {10, 0, 0, 0, 1, 2, 3, 4, 5}), 0;
  if (mode == "garbage") return send_raw(fd, {2, 0, 0, 0, 0x00, 0x00}), drain(fd), 0;
  if (mode == "unknown_member") return send_raw(fd, {2, 0, 0, 0, 0x1A, 0x00}), drain(fd), 0;
  if (mode == "empty_reply") return send_raw(fd, {0, 0, 0, 0}), drain(fd), 0;
  pb::ServerReply out;
  if (mode == "segment_done") {
    out.kind.emplace<1>().kind.emplace<2>();
    send(fd, out);
    return drain(fd), 0;
  }
  if (mode == "error_reply" || mode == "error_reply_controls") {
    out.kind.emplace<2>(pb::GenericError{mode == "error_reply" ? "x" : "\x1b[2Jwiped\x07"});
    send(fd, out);
    return 0;
  }
  if (mode == "bad_fd_then_done") {
    // Asks for fd 7, which the client lacks, then finishes once the answer arrives.
    pb::OnIoRequest io;
    io.kind.emplace<1>(pb::PosixIo{7, pb::PosixCmd{}});
    std::get<1>(io.kind).cmd->kind.emplace<1>(4);
    out.kind.emplace<1>().kind.emplace<1>(io);
    send(fd, out);
    auto answer = recv_frame<pb::CallbackReply>(fd);
    if (!answer || answer->kind.index() != 2 || std::get<2>(answer->kind).reason != "Bad read file descriptor 7") return 4;
    send(fd, done_reply());
    return 0;
  }
  if (mode == "empty_assumptions") return send(fd, done_reply(false, empty_assumptions_prove_info())), 0;
  send(fd, done_reply(mode == "done_path"));
  if (mode == "exit_nonzero") return 3;
  return 0;  // "done" (and "done_path"): a fake receipt
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string signals = env_or("ORNIX_STAND_IN_SIGNALS_FILE", ""); !signals.empty()) {
    std::ifstream status("/proc/self/status");
    std::ofstream out(signals);
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) out << line << "\n";
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (env_or("ORNIX_STAND_IN_LINGER", "") == "deaf") ::signal(SIGTERM, SIG_IGN);
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::fputs(env_or("ORNIX_STAND_IN_VERSION", "oxvm 3.0.6\n").c_str(), stdout);
    return std::atoi(env_or("ORNIX_STAND_IN_VERSION_STATUS", "0").c_str());
  }
  const std::string mode = env_or("ORNIX_STAND_IN_MODE", "done");
  if (argc == 2 && std::string(argv[1]) == "--rpc") {
    std::vector<uint8_t> body;
    if (!recv_frame_body(0, body)) return 2;
    if (mode == "rpc_close") return 0;
    std::vector<uint8_t> reply;
    if (mode == "rpc_gib") {
      reply = {0, 0, 0, 0x40, 1, 2, 3, 4, 5};  // announces 1 GiB, sends 5 bytes
    } else if (mode == "rpc_garbage") {
      reply = {16, 0, 0, 0, 9};  // status 9 does not exist
      reply.resize(20, 0);
    } else if (mode == "rpc_failed") {
      // Status 2 (Failed), task error 0 (Generic) with the text "no", then a zero duration.
      reply = {30, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'n', 'o'};
      reply.resize(34, 0);
    } else if (mode == "rpc_failed_long") {
      // A task error of 5 MiB that begins with the C1 control U+009B (CSI).
      reply = rpc_reply_frame(RpcJobStatus{RpcJobStatus::kFailed, "\xc2\x9b" + std::string(5 << 20, 'x'), {}});
    } else if (mode == "rpc_bad_journal") {
      // Success, with a journal of 3 bytes: no 32-byte value decodes from it.
      RpcJobStatus done{RpcJobStatus::kSucceeded, "", RpcProveResult{1, 1, 1, fake_receipt({1, 2, 3})}};
      reply = rpc_reply_frame(std::move(done));
      const std::string pid_file = env_or("ORNIX_STAND_IN_PID_FILE", "/dev/null");
      if (std::system(("sleep 30 & echo $! > '" + pid_file + "'").c_str()) != 0) return 5;
    } else {
      // Status 0 (Running) with the text "queued", then a zero duration.
      reply = {30, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 'q', 'u', 'e', 'u', 'e', 'd'};
      reply.resize(34, 0);
    }
    send_raw(0, reply);
    if (mode == "rpc_gib") return 0;  // the body ends early
    linger_if_asked(0);
    drain(0);
    return 0;
  }
  if (argc != 3 || std::string(argv[1]) != "--port") return 2;
  if (mode == "never_connect") return ::sleep(60), 0;
  if (mode == "exit_before_connect") return 5;
  await_go_ahead(argv[2]);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
  return linger_if_asked(serve(fd, mode));
}
