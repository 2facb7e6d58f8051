// The SHA-256 accelerator (machine ecall 4) against OpenSSL's compression function.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <variant>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/tests/machine_fixture.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;
using testing::RecordingCallback;
using testing::TestMachine;

constexpr uint32_t kCode = 0xC0000100;
// Byte addresses of the input state (a0), output state (a1), message data (a2) and round-constant
// table (a4).
constexpr uint32_t kIn = 0x20000;
constexpr uint32_t kOut = 0x20100;
constexpr uint32_t kData = 0x21000;
constexpr uint32_t kTable = 0x24000;

// The guest hands the accelerator its own copy of the standard constants and initial state.
constexpr const auto& kRoundConstants = kSha256RoundConstants;
constexpr const auto& kIv = kSha256Init;

// Reference: OpenSSL's block function from an arbitrary chaining state.
std::array<uint32_t, 8> openssl_compress(std::array<uint32_t, 8> h, const std::vector<uint8_t>& data) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  for (size_t i = 0; i < 8; ++i) ctx.h[i] = h[i];
  for (size_t off = 0; off + 64 <= data.size(); off += 64) SHA256_Transform(&ctx, data.data() + off);
  for (size_t i = 0; i < 8; ++i) h[i] = ctx.h[i];
  return h;
}

// Guest words (little-endian) holding the chaining words most significant byte first.
std::vector<uint32_t> state_words(const std::array<uint32_t, 8>& h) {
  std::vector<uint32_t> w;
  // Byte-swapping makes little-endian guest memory hold each chaining word most significant byte
  // first; read_state undoes it.
  for (uint32_t v : h) w.push_back(__builtin_bswap32(v));
  return w;
}
std::vector<uint32_t> data_words(const std::vector<uint8_t>& data) {
  std::vector<uint32_t> w;
  // Packs bytes little-endian so guest memory holds the data bytes in their original order; for
  // example, bytes 01 02 03 04 become word 0x04030201.
  for (size_t i = 0; i + 4 <= data.size(); i += 4)
    w.push_back(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                uint32_t(data[i + 3]) << 24);
  return w;
}

struct ShaCall {
  // The defaults point every argument at the regions sha_image fills. a3 is the block count and
  // starts at zero.
  uint32_t a0 = kIn, a1 = kOut, a2 = kData, a3 = 0, a4 = kTable;
};

ImageBuilder sha_image(const std::array<uint32_t, 8>& h, const std::vector<uint8_t>& data) {
  ImageBuilder img;
  img.start(kCode, MACHINE_MODE);
  img.words(kIn, state_words(h));
  img.words(kData, data_words(data));
  // The table that a4 points at holds the standard round constants, written into the image like
  // any other guest data.
  img.words(kTable, std::vector<uint32_t>(kRoundConstants.begin(), kRoundConstants.end()));
  return img;
}

Result<bool> run_sha(TestMachine& m, const ShaCall& c) {
  m.machine(REG_A7) = HOST_ECALL_SHA;
  m.machine(REG_A0) = c.a0;
  m.machine(REG_A1) = c.a1;
  m.machine(REG_A2) = c.a2;
  m.machine(REG_A3) = c.a3;
  m.machine(REG_A4) = c.a4;
  return m.x->ecall();
}

std::array<uint32_t, 8> read_state(TestMachine& m, uint32_t addr) {
  std::array<uint32_t, 8> h;
  for (uint32_t i = 0; i < 8; ++i) h[i] = __builtin_bswap32(m.peek(addr + 4 * i));
  return h;
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

TEST(AccelSha, CompressesLikeOpenSsl) {
  struct Case {
    const char* name;
    std::array<uint32_t, 8> h;
    uint32_t blocks;  // a3, high half included
    uint32_t seed;
  };
  const std::array<uint32_t, 8> odd = {0x01234567, 0x89abcdef, 0xdeadbeef, 0x00000000,
                                       0xffffffff, 0x80000000, 0x00000001, 0x7fffffff};
  const std::vector<Case> cases = {
      {"no block copies the state", odd, 0, 1},
      {"one block from the standard IV", kIv, 1, 2},
      {"ten blocks, the most one call takes", odd, 10, 3},
      {"high half of a3 ignored", kIv, 0x00050005, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the low 16 bits of a3 count, so 0x00050005 compresses 5 blocks.
    const uint32_t count = c.blocks & 0xFFFF;
    std::vector<uint8_t> data = random_bytes(64 * count, c.seed);
    TestMachine m(sha_image(c.h, data));
    m.x->set_pc(kCode);
    const uint64_t before = m.x->run_user_cycles();
    Result<bool> r = run_sha(m, ShaCall{.a3 = c.blocks});
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_FALSE(*r);
    EXPECT_EQ(read_state(m, kOut), openssl_compress(c.h, data));
    EXPECT_EQ(read_state(m, kIn), c.h);  // the input state is only read
    // The cost is 6 cycles plus 68 per block, for example 6 + 680 = 686 for ten blocks. The
    // segment counter and the per-kind statistics must agree with it.
    EXPECT_EQ(m.x->run_user_cycles() - before, 6 + 68 * count);
    EXPECT_EQ(m.x->segment_user_cycles(), 6 + 68 * count);
    EXPECT_EQ(m.x->pc(), kCode + 4);
    const EcallStat& stat = m.x->ecall_stats()[uint32_t(EcallKind::Sha2)];
    EXPECT_EQ(stat, (EcallStat{1, 6 + 68 * count}));
  }
}

TEST(AccelSha, EmptyMessageDigest) {
  // One block holding 0x80 followed by zeros is the padded empty message, with a length field of
  // zero. So a single compression from the IV must equal the SHA-256 of the empty string.
  std::vector<uint8_t> block(64, 0);
  block[0] = 0x80;  // padding of the empty message: no bit length
  TestMachine m(sha_image(kIv, block));
  ASSERT_TRUE(run_sha(m, ShaCall{.a3 = 1}).ok());
  uint8_t expected[32];
  SHA256(nullptr, 0, expected);
  // The digest bytes are compared with guest words read little-endian, so memory must hold the
  // digest in its standard byte order.
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(m.peek(kOut + 4 * i), uint32_t(expected[4 * i]) | uint32_t(expected[4 * i + 1]) << 8 |
                                        uint32_t(expected[4 * i + 2]) << 16 |
                                        uint32_t(expected[4 * i + 3]) << 24);
}

TEST(AccelSha, TwoCallsChainLikeTwentyCompressions) {
  std::vector<uint8_t> data = random_bytes(64 * 20, 9);
  TestMachine m(sha_image(kIv, data));
  ASSERT_TRUE(run_sha(m, ShaCall{.a3 = 10}).ok());
  // The second call takes its state from the first call's output and its data 640 bytes (ten
  // blocks) further on. Twenty blocks must therefore chain to the same state as one reference run.
  ASSERT_TRUE(run_sha(m, ShaCall{.a0 = kOut, .a2 = kData + 640, .a3 = 10}).ok());
  EXPECT_EQ(read_state(m, kOut), openssl_compress(kIv, data));
}

TEST(AccelSha, SameInputAndOutputState) {
  std::vector<uint8_t> data = random_bytes(128, 5);
  TestMachine m(sha_image(kIv, data));
  // With input and output at the same address, the result must still be the plain compression of
  // the original state.
  ASSERT_TRUE(run_sha(m, ShaCall{.a1 = kIn, .a3 = 2}).ok());
  EXPECT_EQ(read_state(m, kIn), openssl_compress(kIv, data));
}

TEST(AccelSha, OverlappingOutputSeesEarlierStores) {
  // With the output one word above the input, the first load cycle stores H3 into IN + 4
  // before the last load cycle reads it as H4.
  std::vector<uint8_t> data = random_bytes(64, 6);
  TestMachine m(sha_image(kIv, data));
  ASSERT_TRUE(run_sha(m, ShaCall{.a1 = kIn + 4, .a3 = 1}).ok());
  // The expected result is computed from the state as the accelerator actually reads it: output
  // word 3 lands at kIn + 16, the address of input word 4.
  std::array<uint32_t, 8> effective = kIv;
  effective[4] = kIv[3];
  EXPECT_EQ(read_state(m, kIn + 4), openssl_compress(effective, data));
}

TEST(AccelSha, RefusedArguments) {
  struct Case {
    const char* name;
    ShaCall call;
    const char* error;
  };
  // Each pointer below 0x10000 is refused. An address error is reported before a too-large count,
  // and the count comes only from the low 16 bits, so 0xFFFF reports 65535.
  const std::vector<Case> cases = {
      {"input state low", {.a0 = 0xFFFF}, "0x0000ffff is an invalid guest address"},
      {"output state low", {.a1 = 0x100}, "0x00000100 is an invalid guest address"},
      {"data low", {.a2 = 0xFFFF}, "0x0000ffff is an invalid guest address"},
      {"table low", {.a4 = 0}, "0x00000000 is an invalid guest address"},
      {"address checked before count", {.a0 = 0, .a3 = 11}, "0x00000000 is an invalid guest address"},
      {"eleven blocks", {.a3 = 11}, "Invalid count (too big) in sha2 ecall: 11"},
      {"count from the low half only", {.a3 = 0xFFFF}, "Invalid count (too big) in sha2 ecall: 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m(sha_image(kIv, {}));
    const uint32_t out0 = m.peek(kOut);
    Result<bool> r = run_sha(m, c.call);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.error);
    EXPECT_EQ(m.peek(kOut), out0);  // nothing written
    // A refused call costs only its dispatch cycle, and the machine is fresh, so the absolute
    // counter reads 1.
    EXPECT_EQ(m.x->run_user_cycles(), 1u);  // only the dispatch cycle
  }
}

TEST(AccelSha, AddressesAtTheBoundary) {
  // 0x10000 is the lowest accepted address.
  std::vector<uint8_t> data = random_bytes(64, 7);
  ImageBuilder img = sha_image(kIv, {});
  img.words(0x10000, data_words(data));
  TestMachine m(img);
  // Data at exactly 0x10000 is accepted.
  ASSERT_TRUE(run_sha(m, ShaCall{.a2 = 0x10000, .a3 = 1}).ok());
  EXPECT_EQ(read_state(m, kOut), openssl_compress(kIv, data));

  // Data running past the last word fails at word address 0x40000000, after the earlier
  // block has rewritten the output state.
  TestMachine far(sha_image(kIv, {}));
  // 0xFFFFFFC0 leaves room for exactly one block of 16 words. Unwritten memory reads as zero, so
  // the expected state is the compression of 64 zero bytes.
  Result<bool> r = run_sha(far, ShaCall{.a2 = 0xFFFFFFC0, .a3 = 2});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Invalid load address: $0x40000000");
  EXPECT_EQ(read_state(far, kOut), openssl_compress(kIv, std::vector<uint8_t>(64, 0)));
}

TEST(AccelSha, TracingEmitsOneEventPerStore) {
  for (uint32_t count : {0u, 1u, 3u}) {
    auto cb = std::make_shared<RecordingCallback>();
    TestMachine m(sha_image(kIv, random_bytes(64 * count, count)), {cb});
    // Clearing drops the events recorded while the machine was built, leaving only those of the
    // ecall.
    cb->events.clear();
    ASSERT_TRUE(run_sha(m, ShaCall{.a3 = count}).ok());
    size_t sets = 0;
    for (const TraceEvent& e : cb->events)
      if (const auto* s = std::get_if<MemorySet>(&e)) {
        ++sets;
        EXPECT_GE(s->addr, kOut);
        EXPECT_LT(s->addr, kOut + 32);
      }
    // Every store lands in the 32-byte output state: 8 stores even with zero blocks, then 8 more
    // per block.
    EXPECT_EQ(sets, 8 + 8 * count) << count;
  }
}

}  // namespace
}  // namespace ornix::rv32im
