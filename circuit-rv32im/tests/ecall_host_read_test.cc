// Host read (machine ecall 1) in the executor: syscall calls through the syscall table,
// reply fetches, the byte and word cycles, and the refused arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/execute/syscall.h"
#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;
using testing::TestMachine;

// Machine-mode start pc; a refused read leaves pc here.
constexpr uint32_t kKernelPc = 0xC0000100;
// Fixture writes the zero-terminated syscall name here; the tests pass this address in a0.
constexpr uint32_t kName = 0x30000;  // where the syscall name lies
// Guest buffer base; its surrounding words are filled with 0xEEEEEEEE guards.
constexpr uint32_t kBuf = 0x40000;

// A handler that fills the guest buffer with 1, 2, 3, ... and answers a fixed pair, and can
// look at its context.
class CountingSyscall : public Syscall {
 public:
  // Records the name and span size, then runs inspect. If fail is set, it returns an error before
  // touching the buffer. Otherwise word i gets bytes 4i+1 to 4i+4, low byte first, so buffer byte
  // j holds j+1 (mod 256). The bytes are ORed in, so the expected values rely on the span arriving
  // zeroed.
  Result<SyscallReply> handle(std::string_view name, SyscallContext& ctx,
                              std::span<uint32_t> to_guest) override {
    ++calls;
    seen_name = std::string(name);
    seen_words = to_guest.size();
    if (inspect) ORNIX_TRY(inspect(ctx));
    if (fail) return Error("handler failed");
    for (size_t i = 0; i < to_guest.size(); ++i)
      for (uint32_t k = 0; k < 4; ++k) to_guest[i] |= uint32_t(uint8_t(4 * i + k + 1)) << (8 * k);
    return reply;
  }
  int calls = 0;
  std::string seen_name;
  size_t seen_words = 0;
  bool fail = false;
  SyscallReply reply{0x11111111, 0x22222222};
  std::function<Status(SyscallContext&)> inspect;
};

// Little-endian packing with (size+4)/4 words, which always leaves at least one zero byte. For
// example, the 11 characters of "test::COUNT" take 3 words, and the twelfth byte is 0.
std::vector<uint32_t> text_words(const std::string& s) {
  std::vector<uint32_t> w((s.size() + 4) / 4, 0);  // room for the terminating zero
  for (size_t i = 0; i < s.size(); ++i) w[i / 4] |= uint32_t(uint8_t(s[i])) << (8 * (i % 4));
  return w;
}

struct Fixture {
  // Only "test::COUNT" is registered. The name argument is what gets written into guest memory, so
  // other names exercise lookup and validation failures.
  explicit Fixture(const std::string& name = "test::COUNT", ImageBuilder img = {}) {
    handler = std::make_shared<CountingSyscall>();
    table.add("test::COUNT", handler);
    img.start(kKernelPc, MACHINE_MODE).words(kName, text_words(name));
    // Guard words around the buffers, and non-zero dummy words, to see what is written.
    for (uint32_t a = kBuf - 8; a < kBuf + 1100; a += 4) img.word(a, 0xEEEEEEEE);
    // Preset so the test can see which of these four words a read zeroes. In the delivery cases,
    // words from first_dummy on must read 0.
    for (uint32_t k = 0; k < 4; ++k) img.word(0xFFFF0100 + 4 * k, 0xD0D0D0D0);
    // The machine holds a pointer to table. Since table is declared before m, m is destroyed
    // first.
    m = std::make_unique<TestMachine>(img, TraceCallbacks{}, std::nullopt, &table);
  }
  // a0 is the name address (0 fetches the last reply), a1 the buffer and a2 the byte count.
  Result<bool> read(uint32_t a0, uint32_t a1, uint32_t a2) {
    m->machine(REG_A7) = HOST_ECALL_READ;
    m->machine(REG_A0) = a0;
    m->machine(REG_A1) = a1;
    m->machine(REG_A2) = a2;
    return m->x->ecall();
  }
  // Reads the containing aligned word and shifts out the addressed byte, little-endian.
  uint8_t byte(uint32_t addr) { return uint8_t(m->peek(addr & ~3u) >> (8 * (addr % 4))); }

  SyscallTable table;
  std::shared_ptr<CountingSyscall> handler;
  std::unique_ptr<TestMachine> m;
};

TEST(EcallHostRead, DeliversHandlerBytesWithTheirCycles) {
  struct Case {
    const char* name;
    uint32_t offset;  // of the buffer from an aligned address
    uint32_t n;
    // Traced: 5 bytes from offset 1 give 3 head bytes, no whole words and 2 tail bytes: 2+3+0+2 =
    // 7. 1023 bytes from offset 1 give 3 head bytes and 255 words, ceil(255/4) = 64, for 2+3+64 =
    // 69. 9 aligned bytes give 2 words, 1 group and 1 tail byte: 2+0+1+1 = 4.
    uint64_t cycles;  // 2 + head + ceil(words / 4) + tail
    uint32_t first_dummy;  // first empty slot of the last word group (4: none)
  };
  const std::vector<Case> cases = {
      {"nothing", 0, 0, 2, 4},
      {"eight aligned bytes", 0, 8, 3, 2},
      {"nine aligned bytes: two words, two dummies, one tail byte", 0, 9, 4, 2},
      {"sixteen aligned bytes fill one group", 0, 16, 3, 4},
      {"five bytes from 1 mod 4: three head, two tail", 1, 5, 7, 4},
      {"three bytes into one word", 1, 3, 5, 4},
      {"1024 aligned bytes", 0, 1024, 66, 4},
      {"1023 bytes from 1 mod 4: 255 words", 1, 1023, 2 + 3 + 64, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const uint32_t a1 = kBuf + c.offset;
    Result<bool> r = f.read(kName, a1, c.n);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_FALSE(*r);
    EXPECT_EQ(f.handler->calls, 1);
    EXPECT_EQ(f.handler->seen_name, "test::COUNT");
    // The handler sees ceil(n/4) words whatever the offset, so 5 bytes from offset 1 give a 2-word
    // span.
    EXPECT_EQ(f.handler->seen_words, (c.n + 3) / 4);
    EXPECT_EQ(f.m->machine(REG_A0), c.n);
    EXPECT_EQ(f.m->x->pc(), kKernelPc + 4);
    EXPECT_EQ(f.m->x->run_user_cycles(), c.cycles);
    EXPECT_EQ(f.m->x->ecall_stats()[uint32_t(EcallKind::Read)], (EcallStat{1, c.cycles}));
    // Byte i of the output lands at a1 + i; the bytes around the buffer stay.
    std::vector<uint8_t> want;
    for (uint32_t i = 0; i < c.n; ++i) want.push_back(uint8_t(i + 1));
    for (uint32_t i = 0; i < c.n; ++i) ASSERT_EQ(f.byte(a1 + i), want[i]) << i;
    EXPECT_EQ(f.byte(a1 - 1), 0xEE);
    EXPECT_EQ(f.byte(a1 + c.n), 0xEE);
    ASSERT_EQ(f.m->x->read_record().size(), 1u);
    EXPECT_EQ(f.m->x->read_record()[0], want);
    // The handler's reply is kept in the table, where a later reply fetch reads it.
    EXPECT_EQ(f.table.syscall_result, (SyscallReply{0x11111111, 0x22222222}));
    for (uint32_t k = 0; k < 4; ++k)
      EXPECT_EQ(f.m->peek(0xFFFF0100 + 4 * k), k >= c.first_dummy ? 0u : 0xD0D0D0D0u) << k;
  }
}

// a0 = 0 fetches the stored reply pair as 8 bytes without calling the handler. Lengths 8 and 12
// are accepted, and both write exactly 8 bytes and set a0 to 8. Every other tested length is
// refused.
TEST(EcallHostRead, ReplyFetch) {
  Fixture f;
  // Before any syscall the pair is zero.
  ASSERT_TRUE(f.read(0, kBuf, 8).ok());
  EXPECT_EQ(f.m->peek(kBuf), 0u);
  EXPECT_EQ(f.m->peek(kBuf + 4), 0u);
  EXPECT_EQ(f.m->machine(REG_A0), 8u);

  f.handler->reply = {0x04030201, 0x08070605};
  // A named read of length 0 still calls the handler and replaces the stored reply.
  ASSERT_TRUE(f.read(kName, 0, 0).ok());
  for (uint32_t len : {8u, 12u}) {
    ASSERT_TRUE(f.read(0, kBuf + 0x100, len).ok());
    EXPECT_EQ(f.m->peek(kBuf + 0x100), 0x04030201u);
    EXPECT_EQ(f.m->peek(kBuf + 0x104), 0x08070605u);
    EXPECT_EQ(f.m->peek(kBuf + 0x108), 0xEEEEEEEEu);  // 8 bytes, whatever the length
    EXPECT_EQ(f.m->machine(REG_A0), 8u);
    EXPECT_EQ(f.m->x->read_record().back(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  }
  EXPECT_EQ(f.handler->calls, 1);
  for (uint32_t len : {0u, 4u, 6u, 10u}) {
    Result<bool> r = f.read(0, kBuf, len);
    ASSERT_FALSE(r.ok()) << len;
    EXPECT_EQ(r.error().message(), "Invalid length in host read of the syscall reply: " + std::to_string(len));
  }
}

// Every case fails before the handler runs, leaving a0, pc and read_record unchanged, with only
// the dispatch cycle charged. The name of SYSCALL_NAME_MAX_BYTES letters gets its terminating zero
// at index SYSCALL_NAME_MAX_BYTES and is refused, so the zero must come earlier.
TEST(EcallHostRead, RefusedArguments) {
  struct Case {
    const char* name;
    std::string syscall;
    uint32_t a1, a2;
    std::string error;
  };
  const std::string too_long(SYSCALL_NAME_MAX_BYTES, 'a');
  const std::vector<Case> cases = {
      {"too big", "test::COUNT", kBuf, 1025, "Invalid length (too big) in host read: 1025"},
      {"wraps", "test::COUNT", 0xFFFFFFF0, 32, "Invalid length in host read: 32"},
      {"below user memory", "test::COUNT", 0x8000, 4, "0x00008000 is an invalid guest address"},
      {"unknown name", "test::NOPE", kBuf, 4, "Unknown syscall: \"test::NOPE\""},
      {"name quoted like a debug string", "a\"b\\c\n", kBuf, 4, "Unknown syscall: \"a\\\"b\\\\c\\n\""},
      {"invalid byte", std::string("ab\xFF"), kBuf, 4, "invalid utf-8 sequence of 1 bytes from index 2"},
      {"bad second byte", std::string("x\xE2\x28\xA1"), kBuf, 4, "invalid utf-8 sequence of 1 bytes from index 1"},
      {"bad third byte", std::string("\xE2\x82\x28"), kBuf, 4, "invalid utf-8 sequence of 2 bytes from index 0"},
      {"ends inside a sequence", std::string("ok\xE2\x82"), kBuf, 4, "incomplete utf-8 byte sequence from index 2"},
      {"name without end", too_long, kBuf, 4,
       "Syscall name is longer than " + std::to_string(SYSCALL_NAME_MAX_BYTES) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.syscall);
    Result<bool> r = f.read(kName, c.a1, c.a2);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(f.handler->calls, 0);
    EXPECT_TRUE(f.m->x->read_record().empty());
    EXPECT_EQ(f.m->machine(REG_A0), kName);
    EXPECT_EQ(f.m->x->pc(), kKernelPc);
    EXPECT_EQ(f.m->x->run_user_cycles(), 1u);
  }
  // An address below user memory passes when nothing is read.
  Fixture f;
  // The address check applies only when a2 is nonzero.
  EXPECT_TRUE(f.read(kName, 0x8000, 0).ok());
}

// The failed call leaves the earlier reply in syscall_result and adds no read_record entry.
TEST(EcallHostRead, HandlerErrorKeepsThePreviousReply) {
  Fixture f;
  ASSERT_TRUE(f.read(kName, kBuf, 4).ok());
  f.handler->fail = true;
  f.handler->reply = {5, 6};
  Result<bool> r = f.read(kName, kBuf, 4);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "handler failed");
  EXPECT_EQ(f.table.syscall_result, (SyscallReply{0x11111111, 0x22222222}));
  EXPECT_EQ(f.m->x->read_record().size(), 1u);
}

TEST(EcallHostRead, RegisterWordsInTheBufferGoToTheRegisterFile) {
  // A buffer over machine x20..x21 writes the registers themselves.
  Fixture f;
  // Bytes 1 to 8 land little-endian in x20 and x21, so the register file is reachable through its
  // memory addresses.
  ASSERT_TRUE(f.read(kName, MACHINE_REGS_ADDR + 4 * 20, 8).ok());
  EXPECT_EQ(f.m->machine(20), 0x04030201u);
  EXPECT_EQ(f.m->machine(21), 0x08070605u);
}

// load_register returns the user register set through user(REG_A3), and the cycle counter reads 1
// inside the handler. load_u8 and load_u32 at 0x50006 return byte 0x77 and the whole word at
// 0x50004. A region from 0xFFFFFFF0 may be 0xF bytes long, but 0x10 bytes would end at 2^32 and is
// refused.
TEST(SyscallContextTest, ReadsTheGuestWithoutPaging) {
  ImageBuilder img;
  img.word(0x50000, 0x44332211).word(0x50004, 0x88776655).word(0x50020, 0xABCDEF01);
  Fixture f("test::COUNT", img);
  f.m->user(REG_A3) = 0x50000;
  std::vector<uint8_t> region;
  Digest digest;
  f.handler->inspect = [&](SyscallContext& ctx) -> Status {
    EXPECT_EQ(ctx.load_register(REG_A3), 0x50000u);
    EXPECT_EQ(ctx.get_pc(), f.m->x->user_pc());
    EXPECT_EQ(ctx.get_cycle(), 1u);  // the dispatch cycle of this host read
    ORNIX_ASSIGN_OR_RETURN(uint8_t b, ctx.load_u8(0x50006));
    EXPECT_EQ(b, 0x77);
    ORNIX_ASSIGN_OR_RETURN(uint32_t w, ctx.load_u32(0x50006));
    EXPECT_EQ(w, 0x88776655u);
    ORNIX_ASSIGN_OR_RETURN(region, ctx.load_region(0x50001, 5));
    // Reads the digest at the address held in A3, so its first word is the 0x44332211 stored at
    // 0x50000.
    ORNIX_ASSIGN_OR_RETURN(digest, ctx.load_digest(REG_A3));
    Result<std::vector<uint8_t>> wrap = ctx.load_region(0xFFFFFFF0, 0x10);
    EXPECT_FALSE(wrap.ok());
    EXPECT_EQ(wrap.error().message(), "Region end is past the end of memory");
    EXPECT_TRUE(ctx.load_region(0xFFFFFFF0, 0xF).ok());
    return {};
  };
  const uint64_t paging = f.m->paging();
  // A length-0 named read runs the handler, and with it inspect, without delivering any bytes.
  ASSERT_TRUE(f.read(kName, 0, 0).ok());
  EXPECT_EQ(region, (std::vector<uint8_t>{0x22, 0x33, 0x44, 0x55, 0x66}));
  EXPECT_EQ(digest.words[0], 0x44332211u);
  EXPECT_EQ(f.m->paging(), paging);  // the name and the context read without paging
}

}  // namespace
}  // namespace ornix::rv32im
