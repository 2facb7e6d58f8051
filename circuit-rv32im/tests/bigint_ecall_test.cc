// The BigInt2 accelerator (machine ecall 5) in the executor: checks, program read, witness
// writes and the cycles it charges.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/tests/bigint_program_builder.h"
#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;
using testing::RecordingCallback;
using testing::TestMachine;

// Machine-mode start pc. A successful call leaves pc at kKernelPc + 4; a refused call leaves it at
// kKernelPc.
constexpr uint32_t kKernelPc = 0xC0000100;
// Fixture writes three words here: the nondet program length in words, the verify length and the
// constants count.
constexpr uint32_t kHeader = 0x30000;
constexpr uint32_t kProgram = 0x31000;
constexpr uint32_t kVerify = 0x40000;
constexpr uint32_t kConsts = 0x48000;
constexpr uint32_t kData = 0x50000;  // operands, addressed through machine x11

// Packs bytes little-endian into 32-bit words and zero-pads the last word. For example, 5 bytes
// give 2 words, and byte 4 sits in the low byte of the second word.
std::vector<uint32_t> program_words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> w((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  return w;
}

// Register values for one ecall: t0 is the mode, a0 the header, t1 the program, t2 the verify
// range and t3 the constants. Every default is aligned and in range, so each refused case changes
// only the field under test.
struct Call {
  uint32_t t0 = 0, a0 = kHeader, t1 = kProgram, t2 = kVerify, t3 = kConsts;
  uint32_t nondet_len = 0;  // 0: the program's own length
  uint32_t verify_len = 5, consts_len = 3;
};

struct Fixture {
  // The image is taken by value and extended with the header and packed program. It must be
  // complete before TestMachine is built from it. Registers are set on the built machine.
  Fixture(const ProgramBuilder& p, const Call& c, ImageBuilder img = {}, TraceCallbacks cbs = {}) {
    std::vector<uint32_t> words = program_words(p.bytes());
    img.start(kKernelPc, MACHINE_MODE)
        .words(kHeader, {c.nondet_len ? c.nondet_len : uint32_t(words.size()), c.verify_len, c.consts_len})
        .words(kProgram, words);
    m = std::make_unique<TestMachine>(img, std::move(cbs));
    m->machine(REG_A7) = HOST_ECALL_BIGINT;
    m->machine(REG_T0) = c.t0;
    m->machine(REG_A0) = c.a0;
    m->machine(REG_T1) = c.t1;
    m->machine(REG_T2) = c.t2;
    m->machine(REG_T3) = c.t3;
    // Machine x11 is set after construction. A test that changes a register must likewise do so
    // after the Fixture exists.
    m->machine(11) = kData;  // the base register the programs below use
  }
  Result<bool> run() { return m->x->ecall(); }
  std::unique_ptr<TestMachine> m;
};

// A builder with no inputs, types, constants or ops, so bytes() yields only its 24-byte header of
// six 4-byte fields.
ProgramBuilder empty_program() { return ProgramBuilder(); }

TEST(BigIntEcall, RefusedCalls) {
  struct Case {
    const char* name;
    Call call;
    const char* error;
  };
  // The mode-2 case also has an unaligned verify address, yet only the mode is reported, so mode
  // is checked first. In both header cases, the first header word beyond 0xFFFFFFFC lands at word
  // address 0x40000000, one past the last word 0x3FFFFFFF. The limit case pairs with `largest`
  // below: 0x280001 is refused and 0x280000 passes.
  const std::vector<Case> cases = {
      {"mode 2, checked before alignment", {.t0 = 2, .t2 = kVerify + 1}, "Invalid mode for bigint ecall: 2"},
      {"header unaligned", {.a0 = kHeader + 2}, "0x00030002 is an unaligned address"},
      {"program unaligned", {.t1 = kProgram + 1}, "0x00031001 is an unaligned address"},
      {"verify program unaligned", {.t2 = kVerify + 1}, "0x00040001 is an unaligned address"},
      {"constants unaligned", {.t3 = kConsts + 3}, "0x00048003 is an unaligned address"},
      {"header at the last word", {.a0 = 0xFFFFFFFC}, "Invalid load address: $0x40000000"},
      {"header two words from the end", {.a0 = 0xFFFFFFF8}, "Invalid load address: $0x40000000"},
      {"program too large", {.nondet_len = 0x280001}, "bigint2 nondet program is too large"},
      {"program past the end of memory", {.t1 = 0xFFFFFF00, .nondet_len = 0x100},
       "Region end is past the end of memory"},
      {"verify range past the end of memory", {.t2 = 0xFFFFFFF0, .verify_len = 8},
       "Region end is past the end of memory"},
  };
  // Each case gets a fresh machine, so no state carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(empty_program(), c.call);
    Result<bool> r = f.run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(f.m->x->run_user_cycles(), 1u);  // the dispatch cycle only
  }
  // A length of 0 ends at the magic; the largest length passes its check (the bytes after
  // the program are ignored).
  Fixture zero(empty_program(), Call{});
  // a0 is overwritten after construction, so the header written at kHeader is not the one read.
  zero.m->machine(REG_A0) = kHeader + 0x100;  // a header of zeros
  Result<bool> r = zero.run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "failed to fill whole buffer");
  // The accepted 0x280000-word length is far longer than the 24 program bytes actually written.
  Fixture largest(empty_program(), Call{.nondet_len = 0x280000});
  r = largest.run();
  EXPECT_TRUE(r.ok()) << r.error().to_string();
}

// The 39 cycles break down as the dispatch cycle, 37 for verify_len, and one more. consts_len 600
// adds no cycles. EcallStat records one call and those 39 cycles.
TEST(BigIntEcall, EmptyProgramChargesTheVerifyLength) {
  Fixture f(empty_program(), Call{.verify_len = 37, .consts_len = 600});
  // Taken before the call, so the comparison below sees only the paging the ecall itself caused.
  const uint64_t paging = f.m->paging();
  Result<bool> r = f.run();
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  // A false result means no dispatcher was entered: pc only steps past the ecall.
  EXPECT_FALSE(*r);
  EXPECT_EQ(f.m->x->run_user_cycles(), 1 + 37 + 1u);
  EXPECT_EQ(f.m->x->segment_user_cycles(), 1 + 37 + 1u);
  EXPECT_EQ(f.m->x->ecall_stats()[uint32_t(EcallKind::BigInt)], (EcallStat{1, 39}));
  EXPECT_EQ(f.m->x->pc(), kKernelPc + 4);
  // The header and program page, the verify page and the three constant pages were paged in.
  const PagedMemory& mem = f.m->x->memory();
  for (uint32_t addr : {kHeader, kVerify - 4, kConsts, kConsts + 0x400, kConsts + 0x800})
    EXPECT_NE(mem.page_table_entry(addr / PAGE_BYTES), 0u) << std::hex << addr;
  // The page after the third constants page stays unpaged, which bounds how far the constants read
  // reached.
  EXPECT_EQ(mem.page_table_entry((kConsts + 0xC00) / PAGE_BYTES), 0u);
  EXPECT_GT(f.m->paging(), paging);
}

TEST(BigIntEcall, ModularMultiplyWritesTheWitness) {
  // The fixed seed keeps n, a and b the same on every run. n is forced odd, and a and b are below
  // n.
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(7);
  const mpz_class n = rng.get_z_bits(255) | 1, a = rng.get_z_range(n), b = rng.get_z_range(n);
  ImageBuilder img;
  // Exports v as eight 32-bit limbs, least significant first, in native byte order. The vector is
  // zero-filled, so limbs above v's top limb stay zero. Any v below 2^256 fits.
  auto put = [&](uint32_t byte_addr, const mpz_class& v) {
    std::vector<uint32_t> limbs(8, 0);
    size_t count = 0;
    mpz_export(limbs.data(), &count, -1, 4, 0, 0, v.get_mpz_t());
    img.words(byte_addr, limbs);
  };
  put(kData, a);
  put(kData + 32, b);
  put(kData + 64, n);
  ProgramBuilder p;
  p.types = {32};
  // Register 11 holds kData, and offsets count 16-byte blocks: 0, 2 and 4 address kData, kData+32
  // and kData+64, and the store at 6 lands at kData+96.
  const uint32_t va = p.load(0, 11, 0), vb = p.load(0, 11, 2), vn = p.load(0, 11, 4);
  // Arith ops take earlier ops' indices as operands, so this computes (a*b) mod n from the three
  // loads.
  p.store(0, 11, 6, p.arith(11 /* Rem */, p.arith(10 /* Mul */, va, vb), vn));
  auto cb = std::make_shared<RecordingCallback>();
  // verify_len 100 gives 1 + 100 + 1 = 102 cycles, the same shape as the empty-program test.
  Fixture f(p, Call{.verify_len = 100}, img, {cb});
  // Drops events recorded while the machine was built, so only the ecall's events are counted.
  cb->events.clear();
  Result<bool> r = f.run();
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  std::vector<uint32_t> limbs(8);
  for (uint32_t i = 0; i < 8; ++i) limbs[i] = f.m->peek(kData + 96 + 4 * i);
  mpz_class got;
  // Imports with the same order, size and endianness as put, so the eight limbs rebuild the stored
  // integer.
  mpz_import(got.get_mpz_t(), 8, -1, 4, 0, 0, limbs.data());
  EXPECT_EQ(got.get_str(16), mpz_class((a * b) % n).get_str(16));
  EXPECT_EQ(f.m->x->run_user_cycles(), 102u);
  // Two blocks: eight MemorySet events, in ascending address order.
  std::vector<uint32_t> addrs;
  for (const TraceEvent& e : cb->events)
    if (const auto* s = std::get_if<MemorySet>(&e)) addrs.push_back(s->addr);
  std::vector<uint32_t> want;
  for (uint32_t i = 0; i < 8; ++i) want.push_back(kData + 96 + 4 * i);
  EXPECT_EQ(addrs, want);
}

TEST(BigIntEcall, WitnessRunningOffTheEndOfMemory) {
  // Machine mode allows a block at word address 0x3FFFFFFE: two words land, then the third
  // fails after its event.
  ProgramBuilder p;
  p.types = {16};
  // A 16-byte constant of two little-endian 64-bit limbs, which stores as the words 1, 2, 3, 4 at
  // ascending addresses.
  p.store(0, 12, 0, p.konst({0x0000000200000001ull, 0x0000000400000003ull}));
  auto cb = std::make_shared<RecordingCallback>();
  Fixture f(p, Call{.t0 = 1}, {}, {cb});
  // Set after construction, because Fixture only sets x11.
  f.m->machine(12) = 0xFFFFFFF8;
  cb->events.clear();
  Result<bool> r = f.run();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Invalid store address: $0x40000000");
  EXPECT_EQ(f.m->peek(0xFFFFFFF8), 1u);
  EXPECT_EQ(f.m->peek(0xFFFFFFFC), 2u);
  size_t sets = 0;
  // Three events: the two stored words plus the third, whose address 0x100000000 is refused.
  for (const TraceEvent& e : cb->events) sets += std::holds_alternative<MemorySet>(e);
  EXPECT_EQ(sets, 3u);
  EXPECT_EQ(f.m->x->run_user_cycles(), 1u);  // the call's own count is not added
}

}  // namespace
}  // namespace ornix::rv32im
