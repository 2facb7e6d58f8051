// Serving the server's I/O requests against an environment: each request kind, the missing
// parts and the faults of the environment's objects become the answer's bytes or its error.
#include <gtest/gtest.h>

#include <functional>

#include "zkvm/host/api/io_callbacks.h"
#include "zkvm/host/protos/claim_convert.h"

namespace ornix {
namespace {

using pb::Bytes;

// A guest writer that appends every write to the Bytes it points at and reports the whole span as
// written. The test reads `written` afterwards to see what reached descriptor 1.
struct Recorder final : GuestWriter {
  Bytes* out;
  explicit Recorder(Bytes* o) : out(o) {}
  Result<size_t> write(std::span<const uint8_t> b) override {
    out->insert(out->end(), b.begin(), b.end());
    return b.size();
  }
  Status flush() override { return {}; }
};
// Ignores the channel name and returns the input with each byte passed through std::toupper, so
// "ok" comes back as "OK".
struct Upper final : SliceIoHandler {
  Result<std::vector<uint8_t>> handle_io(std::string_view, std::span<const uint8_t> in) override {
    std::vector<uint8_t> out(in.begin(), in.end());
    for (auto& c : out) c = static_cast<uint8_t>(std::toupper(c));
    return out;
  }
};
// Records the event before deciding, so the callback that refuses is still counted in `seen`.
struct Trace final : rv32im::TraceCallback {
  std::vector<rv32im::TraceEvent>* seen;
  bool fail;
  Trace(std::vector<rv32im::TraceEvent>* s, bool f) : seen(s), fail(f) {}
  Status on_trace_event(const rv32im::TraceEvent& e) override {
    seen->push_back(e);
    if (fail) return Error("trace refused");
    return {};
  }
};
// Accepts every request and keeps a copy of it, so the test can inspect the states the handler
// built.
struct Keccak final : CoprocessorCallback {
  std::vector<ProveKeccakRequest>* seen;
  explicit Keccak(std::vector<ProveKeccakRequest>* s) : seen(s) {}
  Status prove_keccak(const ProveKeccakRequest& r) override {
    seen->push_back(r);
    return {};
  }
};

// Request alternative 1, a PosixIo on `fd`. Passing std::nullopt builds the "command missing"
// case.
pb::OnIoRequest posix(uint32_t fd, std::optional<pb::PosixCmd> cmd) {
  pb::OnIoRequest r;
  r.kind.emplace<1>(pb::PosixIo{fd, std::move(cmd)});
  return r;
}
// Command alternative 1 carries the number of bytes to read.
pb::OnIoRequest read(uint32_t fd, uint32_t n) {
  pb::PosixCmd c;
  c.kind.emplace<1>(n);
  return posix(fd, c);
}
// Command alternative 2 carries the bytes to write.
pb::OnIoRequest write(uint32_t fd, Bytes b) {
  pb::PosixCmd c;
  c.kind.emplace<2>(std::move(b));
  return posix(fd, c);
}
// Request alternative 2, a named channel with its payload.
pb::OnIoRequest slice(std::string name, Bytes b) {
  pb::OnIoRequest r;
  r.kind.emplace<2>(pb::SliceIo{std::move(name), std::move(b)});
  return r;
}
pb::OnIoRequest trace(pb::TraceEvent e) {
  pb::OnIoRequest r;
  r.kind.emplace<3>(std::move(e));
  return r;
}
// Builds a coprocessor request with a claim digest of `claim_words` words of 1 and po2 15. The
// input is all zero bytes except the first, which is set to 0x2A so the test can find it in the
// first lane of the first state. From the cases: 400 bytes give two states, 201 bytes are refused,
// and 0 bytes give none.
pb::OnIoRequest keccak(size_t input_bytes, size_t claim_words) {
  pb::ProveKeccakRequest k;
  k.claim_digest = pb::Digest{std::vector<uint32_t>(claim_words, 1)};
  k.control_root = digest_to_pb(Digest{});
  k.po2 = 15;
  k.input = Bytes(input_bytes, 0);
  if (input_bytes >= 8) k.input[0] = 0x2A;
  pb::OnIoRequest r;
  r.kind.emplace<4>().kind.emplace<1>(std::move(k));
  return r;
}

TEST(IoCallbacks, RequestsAgainstAnEnvironment) {
  Bytes written;
  std::vector<rv32im::TraceEvent> traced;
  std::vector<ProveKeccakRequest> keccaks;
  ExecutorEnv env = default_executor_env();
  // Descriptor 0 holds "abc". The reads below consume it in case order, so the second read of 10
  // bytes finds the end and returns nothing.
  env.posix_io.borrow_mut()->set_stdin_bytes(SharedBytes({'a', 'b', 'c'}));
  env.posix_io.borrow_mut()->write_fds[1] = SharedCell<GuestWriter>::make<Recorder>(&written);
  env.slice_io.borrow_mut()->channels["upper"] = SharedCell<SliceIoHandler>::make<Upper>();
  // Has no trace callbacks and no coprocessor, so the missing-callback paths can be tested without
  // touching `env`.
  ExecutorEnv bare = default_executor_env();  // no trace callback, no coprocessor

  pb::TraceEvent memory;
  memory.kind.emplace<3>(pb::MemorySet{0x100, 99, Bytes{1, 2, 3, 4}});
  const struct {
    const char* name;
    ExecutorEnv* env;
    pb::OnIoRequest request;
    std::string expected;  // the ok bytes as text, or "error: " and the message
  } cases[] = {
      {"read of zero bytes", &env, read(0, 0), ""},
      {"read of more than there is", &env, read(0, 10), "abc"},
      {"read at the end", &env, read(0, 10), ""},
      {"read of a descriptor without reader", &env, read(7, 1), "error: Bad read file descriptor 7"},
      {"write", &env, write(1, {'h', 'i'}), ""},
      {"write of a descriptor without writer", &env, write(7, {1}), "error: Bad write file descriptor 7"},
      {"command missing", &env, posix(1, std::nullopt), "error: Malformed error: OnIoRequest.Posix.cmd"},
      {"command without member", &env, posix(1, pb::PosixCmd{}), "error: Malformed error: OnIoRequest.Posix.cmd.kind"},
      {"slice channel", &env, slice("upper", {'o', 'k'}), "OK"},
      {"slice channel of another case", &env, slice("Upper", {}), "error: Unknown I/O channel name: Upper"},
      {"trace without callbacks, event without member", &bare, trace(pb::TraceEvent{}), ""},
      {"request without member", &env, pb::OnIoRequest{}, "error: Malformed error: OnIoRequest.kind"},
      {"keccak of 201 bytes", &bare, keccak(201, 8), "error: Input length must be a multiple of KeccakState size"},
      {"keccak claim of 7 words", &bare, keccak(200, 7), "error: invalid digest"},
      {"keccak without coprocessor", &bare, keccak(200, 8),
       "error: Malformed error: OnCoprocessorRequest.ProveKeccak.coprocessor"},
  };
  // Cases run in order against shared environments, so their effects (stdin consumed, bytes
  // written) carry from one case to the next.
  for (const auto& c : cases) {
    auto r = handle_io_request(*c.env, c.request);
    EXPECT_EQ(r.ok() ? std::string(r->begin(), r->end()) : "error: " + r.error().to_string(), c.expected) << c.name;
  }
  // Only the "write" case reaches the recorder. The failed write to descriptor 7 adds nothing.
  EXPECT_EQ(written, (Bytes{'h', 'i'}));

  // Trace events reach every callback in order; the first failure stops the walk.
  env.trace = {std::make_shared<Trace>(&traced, false), std::make_shared<Trace>(&traced, true),
               std::make_shared<Trace>(&traced, false)};
  // The second callback refuses, so the third never sees the event and exactly two events are
  // recorded.
  EXPECT_EQ(handle_io_request(env, trace(memory)).error().to_string(), "trace refused");
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0], (rv32im::TraceEvent{rv32im::MemorySet{0x100, {1, 2, 3, 4}}}));
  // An event with no member is refused as malformed before any callback runs, so the count stays
  // at two.
  EXPECT_EQ(handle_io_request(env, trace(pb::TraceEvent{})).error().to_string(), "Malformed error: TraceEvent.kind");
  EXPECT_EQ(traced.size(), 2u);

  // A well-formed Keccak request reaches the coprocessor with its states.
  env.coprocessor = SharedCell<CoprocessorCallback>::make<Keccak>(&keccaks);
  // 400 bytes give two states; 0 bytes are accepted and give a request with no states.
  ASSERT_TRUE(handle_io_request(env, keccak(400, 8)).ok());
  ASSERT_TRUE(handle_io_request(env, keccak(0, 8)).ok());
  ASSERT_EQ(keccaks.size(), 2u);
  EXPECT_EQ(keccaks[0].inputs.size(), 2u);
  EXPECT_EQ(keccaks[0].inputs[0][0], 0x2Au);
  EXPECT_EQ(keccaks[0].po2, 15u);
  EXPECT_TRUE(keccaks[1].inputs.empty());
}

}  // namespace
}  // namespace ornix
