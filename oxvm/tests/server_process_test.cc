// The client-server prover against the real `oxvm` and against a stand-in server that
// misbehaves in one way per mode: every fault ends the prove with its own text, and no child
// process is left behind.
#include <gtest/gtest.h>

#include <chrono>

#include "host/builtin_guest.h"
#include "oxvm/tests/server_test_support.h"
#include "zkp/core/hash/sha256.h"
#include "zkvm/host/api/server_client.h"
#include "zkvm/host/api/server_version.h"
#include "zkvm/host/client/prove/rpc_server_prover.h"
#include "zkvm/host/client/prove/server_process_prover.h"

namespace ornix {
namespace {

TEST(ServerVersion, OutputTable) {
  const struct {
    const char* output;
    const char* expected;  // the version, or the error's text
  } cases[] = {
      {"oxvm 3.0.6\n", "3.0.6"},
      {"oxvm version 3.0.9-rc.1\n", "3.0.9-rc.1"},
      {"banner line\noxvm 3.0.6\n", "3.0.6"},
      {"oxvm 3.0.6", "failed to parse server version number"},
      {"oxvm 3.0.6\n\n", "failed to parse server version number"},
      {"3.0.6\n", "failed to parse server version number"},
      {"", "failed to parse server version number"},
  };
  for (const auto& c : cases) {
    auto v = server_version_from_output(c.output);
    EXPECT_EQ(v.ok() ? v->to_string() : v.error().to_string(), c.expected) << c.output;
  }
  // Group texts that are no version: the parser's own error.
  EXPECT_FALSE(server_version_from_output("oxvm 3.0.6 \n").ok());
  EXPECT_FALSE(server_version_from_output("oxvm 3.0.6\r\n").ok());
}

TEST(ServerVersion, CompatibilityAndTheExecutableCheck) {
  const SemVer client = client_version();
  for (const char* ok : {"3.0.9", "3.0.0-rc.1", "3.0.6+build.5"})
    EXPECT_TRUE(is_compatible_version(client, *SemVer::parse(ok))) << ok;
  for (const char* bad : {"3.1.0", "2.0.0"}) EXPECT_FALSE(is_compatible_version(client, *SemVer::parse(bad))) << bad;
  EXPECT_FALSE(is_compatible_version(*SemVer::parse("3.0.6-rc.1"), *SemVer::parse("3.0.6-rc.2")));

  {
    ScopedEnv v("ORNIX_STAND_IN_VERSION", "oxvm 3.1.0\n");
    auto st = check_server_version(ORNIX_STAND_IN);
    ASSERT_FALSE(st.ok());
    const std::string& m = st.error().message();
    EXPECT_NE(m.find("\nDo one of the following to fix this issue:\n\n1. Install oxvm server version 3.0\n2. Change "
                     "the ornix-zkvm and ornix-build dependencies in your project to 3.1\n\nornix-zkvm version: 3.0.6\n"
                     "oxvm server version: 3.1.0"),
              std::string::npos)
        << m;
    EXPECT_EQ(m.back(), '0');
  }
  {
    ScopedEnv status("ORNIX_STAND_IN_VERSION_STATUS", "7");
    EXPECT_TRUE(check_server_version(ORNIX_STAND_IN).ok());
  }
  EXPECT_EQ(check_server_version("/nonexistent/oxvm").error().to_string(), "No such file or directory (os error 2)");
  EXPECT_TRUE(no_children_left());
}

// Each fault ends the prove with its text, and the server is gone when the prove returns,
// also when it stays alive after its fault instead of ending by itself ("lingering").
TEST(ServerFaults, EachEndsTheProveWithItsText) {
  const struct {
    const char* mode;
    const char* expected;
    // The client waits for the server's exit, the rest of a frame or a time limit: a lingering
    // server would only make it wait longer.
    bool client_waits;
  } cases[] = {
      {"hang_before_hello", "rx len failed: timed out waiting for the peer", true},
      // One byte every 2 seconds of an announced 1 GiB: the limit holds for the whole reply.
      {"slow_hello", "rx payload failed: timed out waiting for the peer", true},
      {"close_after_hello", "rx len failed: failed to fill whole buffer", false},
      {"empty_hello_reply", "Malformed error: HelloReply.kind", false},
      {"hello_error", "busy", true},
      {"incompatible", "incompatible server version: 3.1.9", false},
      {"huge_frame", "rx len failed: frame length 4294967295 exceeds the limit of 1073741824 bytes", false},
      {"truncated", "rx payload failed: failed to fill whole buffer", true},
      {"garbage", "rx decode failed: failed to decode Protobuf message: invalid tag value: 0", false},
      {"unknown_member", "Malformed error: ServerReply.kind", false},
      {"empty_reply", "Malformed error: ServerReply.kind", false},
      {"segment_done", "Illegal client callback", false},
      {"error_reply", "x", false},
      {"error_reply_controls", "\\u{1b}[2Jwiped\\u{7}", false},
      {"exit_nonzero", "Child finished with: 3", true},
      {"killed", "rx len failed: failed to fill whole buffer", false},
  };
  const ProverOpts opts = ProverOpts::default_opts();
  for (const bool lingering : {false, true}) {
    for (const auto& c : cases) {
      if (lingering && c.client_waits) continue;
      const std::string label = std::string(c.mode) + (lingering ? " (lingering)" : "");
      ScopedEnv mode("ORNIX_STAND_IN_MODE", c.mode);
      ScopedEnv linger("ORNIX_STAND_IN_LINGER", lingering ? "1" : "");
      auto client = ServerClient::create(ORNIX_STAND_IN);
      ASSERT_TRUE(client.ok()) << client.error().to_string();
      pb::Asset program;
      program.kind.emplace<pb::kAssetInline>(pb::Bytes{1, 2, 3});
      auto r = client->prove(guest_env({1, 2}), opts, program);
      ASSERT_FALSE(r.ok()) << label;
      EXPECT_EQ(r.error().to_string(), c.expected) << label;
      EXPECT_TRUE(no_children_left()) << label;
    }
  }
}

TEST(ServerFaults, CallbackErrorsGoBackAndTheReceiptIsChecked) {
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "bad_fd_then_done");
  ServerProcessProver prover("ipc", ORNIX_STAND_IN);
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = false;
  // The stand-in's fake receipt is refused outside dev mode, although the server reported success.
  auto refused = prover.prove_with_opts(guest_env({}), builtin_program_binary(), opts);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "verification indicates proof is invalid");
  opts.dev_mode = true;
  auto accepted = prover.prove_with_opts(guest_env({}), builtin_program_binary(), opts);
  EXPECT_TRUE(accepted.ok()) << accepted.error().to_string();
  EXPECT_TRUE(no_children_left());
}

TEST(ServerFaults, AServerThatNeverConnectsTimesOut) {
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "never_connect");
  auto client = ServerClient::create(ORNIX_STAND_IN);
  ASSERT_TRUE(client.ok());
  auto conn = client->connect();
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().to_string(), "timed out waiting on channel");
  EXPECT_TRUE(no_children_left());  // the server that never connected is ended, not left running
}

// A server that exits before it connects is reported when it ends, not at the accept's limit.
TEST(ServerFaults, AServerThatEndsBeforeItConnectsIsReportedAtOnce) {
  ScopedEnv mode("ORNIX_STAND_IN_MODE", "exit_before_connect");
  auto client = ServerClient::create(ORNIX_STAND_IN);
  ASSERT_TRUE(client.ok());
  const auto start = std::chrono::steady_clock::now();
  auto conn = client->connect();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().to_string(), "the server ended (exit status 5) before it connected");
  EXPECT_LT(seconds, 5.0) << "reported only at the accept's limit";
  EXPECT_TRUE(no_children_left());
}

TEST(ActorFaults, RepliesThatEndTheCall) {
  const struct {
    const char* mode;
    const char* expected;
  } cases[] = {
      {"rpc_running", "Job is still running: queued"},
      {"rpc_close", "error receiving RPC header: failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    ScopedEnv mode("ORNIX_STAND_IN_MODE", c.mode);
    auto prover = RpcServerProver::launch(ORNIX_STAND_IN);
    ASSERT_TRUE(prover.ok());
    auto r = (*prover)->prove(guest_env({1}), builtin_program_binary());
    ASSERT_FALSE(r.ok()) << c.mode;
    EXPECT_EQ(r.error().to_string(), c.expected) << c.mode;
    EXPECT_EQ((*prover)->compress(ProverOpts::default_opts(), Receipt{}).error().to_string(), "not implemented");
  }
  EXPECT_TRUE(no_children_left());
}

// Counts the trace events that reach the client.
struct TraceCounter final : rv32im::TraceCallback {
  size_t* count;
  explicit TraceCounter(size_t* c) : count(c) {}
  Status on_trace_event(const rv32im::TraceEvent&) override {
    ++*count;
    return {};
  }
};

TEST(Oxvm, ProvesTheBuiltInGuestThroughBothKindsInDevMode) {
  ScopedEnv dev("ORNIX_DEV_MODE", "1");
  const std::vector<uint8_t> input = {'h', 'e', 'l', 'l', 'o'};
  const auto digest = sha256_hash_bytes(input).bytes();

  ServerProcessProver ipc("ipc", ORNIX_OXVM);
  size_t traced = 0;
  ExecutorEnv env = guest_env(input);
  env.trace.push_back(std::make_shared<TraceCounter>(&traced));
  auto info = ipc.prove(std::move(env), builtin_program_binary());
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  std::vector<uint8_t> journal;  // the digest as the guest commits it: one 32-bit word per byte
  for (uint8_t b : digest) journal.insert(journal.end(), {b, 0, 0, 0});
  EXPECT_EQ(info->receipt.journal.bytes, journal);
  EXPECT_GT(traced, 0u);
  EXPECT_GT(info->stats.total_cycles, 0u);

  auto actor = RpcServerProver::launch(ORNIX_OXVM);
  ASSERT_TRUE(actor.ok());
  for (int call = 0; call < 2; ++call) {  // one server serves every call
    auto r = (*actor)->prove(guest_env(input), builtin_program_binary());
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->receipt.journal.bytes, info->receipt.journal.bytes);
  }
  actor->reset();
  EXPECT_TRUE(no_children_left());
}

// The job identity travels to the server in the environment and the work receipt comes back in
// the prove info: its range runs from segment 0 to the last segment of that job.
TEST(Oxvm, AWorkJobIdentityBringsBackTheWorkReceiptInDevMode) {
  ScopedEnv dev("ORNIX_DEV_MODE", "1");
  ExecutorEnv env = guest_env({'w', 'o', 'r', 'k'});
  WkprNonce base;
  base.log = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x80000005};
  base.job = 0x0123456789ABCDEFull;
  env.work_nonce = base;
  ProverOpts opts = ProverOpts::default_opts();
  opts.receipt_kind = ReceiptKind::Succinct;
  ServerProcessProver ipc("ipc", ORNIX_OXVM);
  auto info = ipc.prove_with_opts(std::move(env), builtin_program_binary(), opts);
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  ASSERT_TRUE(info->work_receipt.has_value());
  const auto& fake = std::get<FakeReceipt<WorkClaim>>(*info->work_receipt);
  const Work& work = *fake.claim.value_if()->work.value_if();
  WkprNonce last = base;
  last.segment = static_cast<uint32_t>(info->stats.segments - 1);
  EXPECT_EQ(work.nonce_min, base);
  EXPECT_EQ(work.nonce_max, last);
  EXPECT_EQ(work.value, info->stats.total_cycles);
  EXPECT_TRUE(no_children_left());
}

TEST(Oxvm, CompressCopiesOrRefusesWithoutAServer) {
  ServerProcessProver prover("ipc", "/nonexistent/oxvm");
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = false;
  const Receipt fake{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_digest(Digest{})}},
                     Journal{{1}}, ReceiptMetadata{}};
  EXPECT_EQ(prover.compress(opts, fake).error().to_string(), "dev mode must be enabled to compress fake receipts");
  opts.dev_mode = true;
  EXPECT_EQ(*prover.compress(opts, fake), fake);
  const Receipt composite{InnerReceipt<ReceiptClaim>{CompositeReceipt{}}, Journal{}, ReceiptMetadata{}};
  opts.receipt_kind = ReceiptKind::Composite;
  EXPECT_EQ(*prover.compress(opts, composite), composite);
  // Composite to succinct needs a server: here the missing one.
  opts.receipt_kind = ReceiptKind::Succinct;
  EXPECT_EQ(prover.compress(opts, composite).error().to_string(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace ornix
