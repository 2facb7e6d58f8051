// The guest I/O and host-information syscalls, called through the run's syscall table.
#include <gtest/gtest.h>

#include "circuit-rv32im/execute/host_read.h"
#include "exec_fixture.h"

namespace ornix {
namespace {

using exec_testing::bytes_of;
using exec_testing::SyscallHarness;
using rv32im::SyscallReply;
namespace nr = syscall_name;

ExecutorEnv env_with_stdin(std::vector<uint8_t> input) {
  ExecutorEnv env = default_executor_env();
  // These bytes are what SYS_READ on descriptor 0 hands out.
  env.posix_io.borrow_mut()->set_stdin_bytes(SharedBytes(std::move(input)));
  return env;
}

TEST(SyscallRead, MainPartThenTailWord) {
  struct Case {
    uint32_t n;
    size_t words;
    std::vector<uint8_t> input;
    SyscallReply reply;
    std::vector<uint8_t> buffer;
  };
  // Each case asks for n bytes with a buffer of the given number of words. Whole words fill the
  // buffer, up to three remaining bytes come back little-endian in a1, and a0 is the number of
  // bytes read. For n=7, one word and input 1..5, the buffer gets 1..4, a1 gets 5 and a0 is 5.
  const std::vector<Case> cases = {
      {7, 1, {1, 2, 3, 4, 5}, {5, 5}, {1, 2, 3, 4}},
      {3, 0, {0x11, 0x22, 0x33}, {3, 0x332211}, {}},
      {5, 0, {1, 2, 3, 4, 5}, {0, 0}, {}},  // a tail longer than a word is not read
      {8, 2, {9, 8, 7}, {3, 0}, {9, 8, 7, 0, 0, 0, 0, 0}},
      {4, 1, {}, {0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SyscallHarness h(env_with_stdin(c.input));
    h.set_args(0, c.n);
    auto r = h.call(nr::READ, c.words);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r.value(), c.reply) << "n=" << c.n;
    EXPECT_EQ(h.buffer_bytes(4 * c.words), c.buffer) << "n=" << c.n;
    const SyscallMetric m = (*h.state().metrics.borrow())[size_t(SyscallKind::Read)];
    EXPECT_EQ(m.count, 1u);
    // The metric's size is the number of bytes read, which is a0.
    EXPECT_EQ(m.size, c.reply.a0);
  }
}

TEST(SyscallRead, Refusals) {
  SyscallHarness h(env_with_stdin({1, 2, 3}));
  h.set_args(0, 3);
  // Three bytes cannot fill a one-word buffer, and descriptor 7 has no reader; neither refusal is
  // counted.
  EXPECT_EQ(h.call(nr::READ, 1).error().message(), "Word-aligned read buffer must be fully filled");
  h.set_args(7, 4);
  EXPECT_EQ(h.call(nr::READ, 1).error().message(), "Bad read file descriptor 7");
  EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::Read)].count, 0u);
}

TEST(SyscallWrite, JournalTakesWholePiecesUpToItsLimit) {
  SyscallHarness h(default_executor_env());
  auto journal = std::make_shared<JournalBuffer>();
  h.env().posix_io.borrow_mut()->set_journal_writer(journal);
  // The journal starts 8292 bytes short of its limit. The 9000 bytes go in 8192-byte pieces, so
  // the first piece leaves 100 bytes of room and the remaining 808 bytes do not fit.
  journal->bytes.assign(JOURNAL_LIMIT - 8292, 0);
  std::vector<uint8_t> data(9000, 0xAB);
  h.poke(0x20000, data);
  h.set_args(3, 0x20000, 9000);
  // The first 8 KiB piece fits, the remaining 808 bytes do not.
  auto r = h.call(nr::WRITE);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "journal write limit reached");
  // Only the whole first piece is kept, the piece that did not fit is not written in part, and the
  // failed call is not counted.
  EXPECT_EQ(journal->bytes.size(), JOURNAL_LIMIT - 8292 + 8192);
  EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::Write)].count, 0u);

  journal->bytes.clear();
  // The same arguments after clearing: all 9000 bytes fit, and the metric records them as one
  // call.
  auto ok = h.call(nr::WRITE);
  ASSERT_TRUE(ok.ok()) << ok.error().to_string();
  EXPECT_EQ(journal->bytes, data);
  EXPECT_EQ((*h.state().metrics.borrow())[size_t(SyscallKind::Write)], (SyscallMetric{1, 9000}));

  EXPECT_EQ(h.call(nr::WRITE, 1).error().message(), "invalid sys_write call");
  h.set_args(9, 0x20000, 1);
  EXPECT_EQ(h.call(nr::WRITE).error().message(), "Bad write file descriptor 9");
  h.set_args(3, 0xFFFFFFF0, 0x10);
  // 0xFFFFFFF0 plus 0x10 ends at 2^32, one past the last address, so the region is refused.
  EXPECT_EQ(h.call(nr::WRITE).error().message(), "Region end is past the end of memory");
}

TEST(SyscallLog, PrefixesTheCycleCountAndEndsTheLine) {
  SyscallHarness h(default_executor_env());
  auto* out = h.capture(1);
  h.poke(0x20000, bytes_of("hi"));
  h.executor().add_user_cycles(42);
  h.set_args(0x20000, 2);
  ASSERT_TRUE(h.call(nr::LOG).ok());
  // The prefix carries the executor's user cycle count, 42 here, and a newline follows the guest's
  // bytes.
  EXPECT_EQ(std::string(out->data.begin(), out->data.end()), "OXVM[42] hi\n");
}

TEST(SyscallPanic, CarriesTheGuestText) {
  SyscallHarness h(default_executor_env());
  h.poke(0x20000, bytes_of("boom"));
  h.set_args(0x20000, 4);
  EXPECT_EQ(h.call(nr::PANIC).error().message(), "Guest panicked: boom");
  h.poke(0x20000, std::vector<uint8_t>{0x61, 0xFF});
  h.set_args(0x20000, 2);
  // 0x61 is a valid first byte; the error points at the 0xFF at index 1.
  EXPECT_EQ(h.call(nr::PANIC).error().message(), "invalid utf-8 sequence of 1 bytes from index 1");
}

TEST(SyscallPipe, SmallestFreeDescriptorServesBothEnds) {
  SyscallHarness h(default_executor_env());
  h.env().posix_io.borrow_mut()->set_journal_writer(std::make_shared<JournalBuffer>());
  // With the journal writer installed, 4 is the lowest free descriptor, and the reply buffer gets
  // it for both ends; the next pipe gets 5.
  ASSERT_TRUE(h.call(nr::PIPE, 2).ok());
  EXPECT_EQ(h.buffer, (std::vector<uint32_t>{4, 4}));
  ASSERT_TRUE(h.call(nr::PIPE, 2).ok());
  EXPECT_EQ(h.buffer, (std::vector<uint32_t>{5, 5}));
  EXPECT_EQ(h.call(nr::PIPE, 1).error().message(), "invalid sys_pipe call");

  h.poke(0x20000, bytes_of("hello"));
  h.set_args(4, 0x20000, 5);
  // Five bytes are written to descriptor 4, then eight are asked for from it into two words. The
  // result is a0=5 with no tail, and the buffer holds the bytes.
  ASSERT_TRUE(h.call(nr::WRITE).ok());
  h.set_args(4, 8);
  auto r = h.call(nr::READ, 2);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), (SyscallReply{5, 0}));
  EXPECT_EQ(h.buffer_bytes(5), bytes_of("hello"));
}

TEST(SyscallPipe, RefusesWhenEveryDescriptorIsTaken) {
  SyscallHarness h(default_executor_env());
  {
    auto table = h.env().posix_io.borrow_mut();
    for (uint32_t fd = 0; fd < 1000; ++fd)
      table->write_fds.emplace(fd, SharedCell<GuestWriter>::make<PipeWriter>(std::make_shared<PipeBuffer>()));
  }
  EXPECT_EQ(h.call(nr::PIPE, 2).error().message(), "Could not allocate pipe");
}

TEST(PipeWriter, BoundsWhatWaitsUnread) {
  auto pipe = std::make_shared<PipeBuffer>();
  PipeWriter w(pipe);
  // One byte below the limit is already waiting: two more bytes would pass the limit and are
  // refused with nothing written, while one byte reaches it exactly.
  pipe->bytes.resize(GUEST_BUFFER_LIMIT - 1);
  const uint8_t two[2] = {1, 2};
  EXPECT_FALSE(w.write(two).ok());
  EXPECT_EQ(pipe->bytes.size(), GUEST_BUFFER_LIMIT - 1);
  EXPECT_TRUE(w.write(std::span(two, 1)).ok());
}

TEST(SyscallArgs, CountAndValues) {
  ExecutorEnv env = default_executor_env();
  env.args = {"first", std::string(1024, 'x')};
  SyscallHarness h(std::move(env));
  EXPECT_EQ(h.call(nr::ARGC).value(), (SyscallReply{2, 0}));
  EXPECT_EQ(h.call(nr::ARGC, 1).error().message(), "invalid sys_argc call");
  h.set_args(0);
  // a0 is the full length of "first", 5, while the one-word buffer gets only its first four bytes.
  EXPECT_EQ(h.call(nr::ARGV, 1).value(), (SyscallReply{5, 0}));
  EXPECT_EQ(h.buffer_bytes(4), bytes_of("firs"));
  h.set_args(1);
  // 256 words hold all 1024 bytes, so the refusal comes from the value's size and not from the
  // buffer.
  EXPECT_EQ(h.call(nr::ARGV, 256).error().message(), "sys_argv failure: argv is too large");
  h.set_args(2);
  // Index 2 is one past the last argument.
  EXPECT_EQ(h.call(nr::ARGV).error().message(), "guest requested index 2 from argv of len 2");
}

TEST(SyscallGetenv, ValuesAndAbsence) {
  ExecutorEnv env = default_executor_env();
  env.env_vars = {{"KEY", "0123456789"}, {"BIG", std::string(1024, 'v')}};
  SyscallHarness h(std::move(env));
  // The three names share one poke: KEY at 0x20000, BIG at 0x20003 and NOPE at 0x20006.
  h.poke(0x20000, bytes_of("KEYBIGNOPE"));
  h.set_args(0x20000, 3);
  // a0 is the value's full length, 10, while the one-word buffer takes "0123".
  EXPECT_EQ(h.call(nr::GETENV, 1).value(), (SyscallReply{10, 0}));
  EXPECT_EQ(h.buffer_bytes(4), bytes_of("0123"));
  h.set_args(0x20006, 4);
  // A name with no value answers 0xFFFFFFFF in a0 instead of failing.
  EXPECT_EQ(h.call(nr::GETENV, 1).value(), (SyscallReply{0xFFFFFFFF, 0}));
  h.set_args(0x20003, 3);
  EXPECT_EQ(h.call(nr::GETENV, 1).error().message(), "sys_getenv failure: value is too large");
  h.set_args(0x20000, 2000);
  EXPECT_EQ(h.call(nr::GETENV).error().message(), "sys_getenv failure: env var name is too large");
}

TEST(SyscallCycleCount, SplitsTheCountInHalves) {
  SyscallHarness h(default_executor_env());
  h.executor().add_user_cycles((uint64_t{1} << 32) + 5);
  // A count of 2^32 + 5 comes back with the high half, 1, in a0 and the low half, 5, in a1.
  EXPECT_EQ(h.call(nr::CYCLE_COUNT).value(), (SyscallReply{1, 5}));
  EXPECT_EQ(h.call(nr::CYCLE_COUNT, 1).error().message(), "invalid sys_cycle_count call");
}

TEST(SyscallRandom, FillsTheWholeBuffer) {
  SyscallHarness h(default_executor_env());
  // a0 is the number of bytes filled: 8 words times 4 gives 32.
  EXPECT_EQ(h.call(nr::RANDOM, 8).value(), (SyscallReply{32, 0}));
  // Eight random words are all zero with probability 2^-256.
  EXPECT_NE(h.buffer, std::vector<uint32_t>(8, 0));
}

class TenBytes final : public SliceIoHandler {
 public:
  Result<std::vector<uint8_t>> handle_io(std::string_view channel, std::span<const uint8_t> request) override {
    // Records the channel and request as "channel:request" and answers with the same ten bytes on
    // every request.
    seen = std::string(channel) + ":" + std::string(request.begin(), request.end());
    return bytes_of("abcdefghij");
  }
  std::string seen;
};

TEST(SliceIo, RequestThenDeliveries) {
  ExecutorEnv env = default_executor_env();
  auto handler = std::make_unique<TenBytes>();
  TenBytes* raw = handler.get();
  env.slice_io.borrow_mut()->channels.emplace("chan", SharedCell<SliceIoHandler>::from(std::move(handler)));
  SyscallHarness h(std::move(env));
  h.poke(0x20000, bytes_of("req"));
  h.set_args(0x20000, 3);
  EXPECT_EQ(h.call("chan", 1).error().message(), "invalid sys_slice_io call");
  // A call with no buffer sends the request and returns the reply's length, 10. Later calls with a
  // buffer deliver the reply in order: 8 bytes into two words, then the remaining 2.
  EXPECT_EQ(h.call("chan").value(), (SyscallReply{10, 0}));
  EXPECT_EQ(raw->seen, "chan:req");
  EXPECT_EQ(h.call("chan", 2).value(), (SyscallReply{8, 0}));
  EXPECT_EQ(h.buffer_bytes(8), bytes_of("abcdefgh"));
  EXPECT_EQ(h.call("chan", 2).value(), (SyscallReply{2, 0}));
  EXPECT_EQ(h.buffer_bytes(2), bytes_of("ij"));
  // The reply is spent: the next call is a new request.
  raw->seen.clear();
  EXPECT_EQ(h.call("chan").value(), (SyscallReply{10, 0}));
  EXPECT_EQ(raw->seen, "chan:req");
}

TEST(SliceIo, RequestLengthIsBounded) {
  ExecutorEnv env = default_executor_env();
  env.slice_io.borrow_mut()->channels.emplace("chan", SharedCell<SliceIoHandler>::make<TenBytes>());
  SyscallHarness h(std::move(env));
  // A request length of 0xF0000000 is refused with an error about the slice I/O request.
  h.set_args(0x10000, 0xF0000000);
  auto r = h.call("chan");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message().find("slice I/O request"), std::string::npos);
}

TEST(SliceIo, ChannelNamedLikeASyscallReplacesIt) {
  ExecutorEnv env = default_executor_env();
  env.slice_io.borrow_mut()->channels.emplace(std::string(nr::ARGC), SharedCell<SliceIoHandler>::make<TenBytes>());
  SyscallHarness h(std::move(env));
  h.set_args(0x10000, 0);
  // A channel registered under ARGC's name makes SYS_ARGC answer with the handler's reply length,
  // 10, instead of the argument count.
  EXPECT_EQ(h.call(nr::ARGC).value(), (SyscallReply{10, 0}));
}

// The host-read path: the name in guest memory, the buffer of the requested length, the
// reply read, and an unknown name.
TEST(SyscallHostRead, BufferLengthsAndReplyReads) {
  SyscallHarness h(env_with_stdin({1, 2, 3, 4, 5, 6, 7, 8}));
  rv32im::Executor& e = h.executor();
  std::vector<uint8_t> name = bytes_of(nr::READ);
  name.push_back(0);
  h.poke(0x30000, name);
  // Address 0 as the name reads back the last host-read reply; before any call it is eight zero
  // bytes.
  EXPECT_EQ(rv32im::host_read_bytes(e, 0, 0x40000, 8).value(), std::vector<uint8_t>(8, 0));
  h.set_args(0, 8);
  // With fd 0 and n=8 as arguments, the SYS_READ named at 0x30000 fills the 5-byte buffer with the
  // first five stdin bytes.
  auto five = rv32im::host_read_bytes(e, 0x30000, 0x40000, 5);
  ASSERT_TRUE(five.ok()) << five.error().to_string();
  EXPECT_EQ(five.value(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // The reply is two little-endian words, 8 and 0, and asking for 16 bytes still yields only these
  // 8.
  const std::vector<uint8_t> reply = {8, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(rv32im::host_read_bytes(e, 0, 0x40000, 8).value(), reply);
  EXPECT_EQ(rv32im::host_read_bytes(e, 0, 0x40000, 16).value(), reply);

  std::vector<uint8_t> unknown = bytes_of("nope");
  unknown.push_back(0);
  h.poke(0x30100, unknown);
  auto r = rv32im::host_read_bytes(e, 0x30100, 0x40000, 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Unknown syscall: \"nope\"");
  // The failed call leaves the previous reply in place.
  EXPECT_EQ(rv32im::host_read_bytes(e, 0, 0x40000, 8).value(), reply);
}

TEST(SyscallContext, LoadsWithoutPaging) {
  SyscallHarness h(default_executor_env());
  h.poke(0x20004, std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44});
  rv32im::SyscallContext ctx(h.executor(), h.table());
  const uint64_t paging = h.executor().memory().paging_cycles();
  // load_u32 at 0x20006 returns the whole word that starts at 0x20004, while load_u8 reads byte
  // 0x20006 itself, 0x33.
  EXPECT_EQ(ctx.load_u32(0x20006).value(), 0x44332211u);
  EXPECT_EQ(ctx.load_u8(0x20006).value(), 0x33);
  EXPECT_EQ(ctx.load_region(0xFFFFFFF0, 0x10).error().message(), "Region end is past the end of memory");
  // 0xF bytes from 0xFFFFFFF0 end at the last address and are allowed.
  EXPECT_TRUE(ctx.load_region(0xFFFFFFF0, 0xF).ok());
  // A page never written reads as 1024 zero bytes.
  EXPECT_EQ(ctx.load_page(0x123).value(), std::vector<uint8_t>(1024, 0));
  // 0x20000/1024 is page 128, and its byte 6 is address 0x20006, which holds 0x33.
  std::vector<uint8_t> page = ctx.load_page(0x20000 / 1024).value();
  EXPECT_EQ(page[6], 0x33);
  auto reg = ctx.load_page(rv32im::REGISTER_PAGE);
  ASSERT_FALSE(reg.ok());
  // The register page cannot be loaded this way, and the error is a failed condition.
  EXPECT_EQ(reg.error().message().rfind("Condition failed: ", 0), 0u);
  // None of these loads added paging cycles.
  EXPECT_EQ(h.executor().memory().paging_cycles(), paging);
}

}  // namespace
}  // namespace ornix
