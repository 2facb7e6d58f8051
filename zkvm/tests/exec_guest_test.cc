// The built-in guest run into sessions: journals against OpenSSL's SHA-256, exit codes,
// statistics, segment chains and files, the panic of a broken seal, the dump of a failed run,
// the program's ABI checks, and the committed container against its rebuild.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "binfmt/program_binary.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/codec/receipt_words.h"
#include "zkvm/host/server/exec/builtin_guest.h"
#include "zkvm/host/server/exec/segment_handle.h"
#include "zkvm/host/server/exec/zkvm_executor.h"

namespace ornix {
namespace {

// Deterministic, non-repeating-looking bytes: byte i is (i*131 + 7) mod 256, so the input differs
// from all-zero data and from simple counters.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + 7);
  return v;
}

// Serves as the reference digest the guest must reproduce. The guest receives it as its second
// input value.
std::array<uint8_t, 32> openssl_sha256(const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, 32> d;
  SHA256(bytes.data(), bytes.size(), d.data());
  return d;
}

// The input goes first as a length-prefixed vector, then the digest as 32 words. `po2`, when
// given, caps the segment size and so forces several segments.
ExecutorEnv guest_env(const std::vector<uint8_t>& input, const std::array<uint8_t, 32>& digest,
                      std::optional<uint32_t> po2 = std::nullopt) {
  ExecutorEnvBuilder b;
  EXPECT_TRUE(b.write(input).ok());
  EXPECT_TRUE(b.write(digest).ok());
  b.env().segment_limit_po2 = po2;
  Result<ExecutorEnv> env = b.build();
  EXPECT_TRUE(env.ok());
  return std::move(env).value();
}

std::unique_ptr<ZkvmExecutor> executor_for(ExecutorEnv env, std::span<const uint8_t> program = builtin_guest_program()) {
  Result<std::unique_ptr<ZkvmExecutor>> x = ZkvmExecutor::create(std::move(env), program);
  EXPECT_TRUE(x.ok()) << x.error().to_string();
  return std::move(x).value();
}

// The image id of the decoded program is what the session's pre-state Merkle root must equal.
Digest program_image_root() {
  ProgramBinary binary = ProgramBinary::decode(builtin_guest_program()).value();
  return binary.to_image().value().image_id();
}

// Loads every segment of a session and checks what ties them together.
void check_segments(const Session& s, const std::vector<uint8_t>& journal) {
  // The three totals are accumulated over the loaded segments and must add up to the session's own
  // counters.
  uint64_t user = 0, paging = 0, total = 0;
  std::optional<Digest> prev_post;
  for (size_t i = 0; i < s.segments.size(); ++i) {
    Result<SessionSegment> seg = s.segments[i]->load();
    ASSERT_TRUE(seg.ok()) << seg.error().to_string();
    const Segment& g = seg->segment;
    EXPECT_EQ(seg->index, i);
    EXPECT_EQ(g.index, i);
    // The segments form a chain: each pre-digest equals the previous post-digest, and the first
    // equals the session's initial Merkle root.
    if (prev_post) EXPECT_EQ(g.claim.pre_digest, *prev_post) << "segment " << i;
    else EXPECT_EQ(g.claim.pre_digest, s.pre_state.merkle_root);
    prev_post = g.claim.post_digest;
    // At least 4113 cycles of each segment's 2^po2 stay outside its user and paging cycles.
    EXPECT_LE(uint64_t(g.user_cycles) + g.paging_cycles + 4113, uint64_t{1} << g.po2);
    user += g.user_cycles;
    paging += g.paging_cycles;
    total += uint64_t{1} << g.po2;
    // Only the last segment carries a terminate state, a journal output and a zero segment
    // threshold.
    const bool last = i + 1 == s.segments.size();
    EXPECT_EQ(g.claim.terminate_state.has_value(), last);
    EXPECT_EQ(seg->output.has_value(), last);
    if (last) {
      EXPECT_EQ(g.segment_threshold, 0u);
      // The output digest the guest computed is the tagged digest of its journal.
      ASSERT_TRUE(g.claim.output_digest.has_value());
      EXPECT_EQ(*g.claim.output_digest, output_digest_without_assumptions(journal));
      EXPECT_EQ(*seg->output->journal.value_if(), journal);
    }
  }
  EXPECT_EQ(user, s.user_cycles);
  EXPECT_EQ(paging, s.paging_cycles);
  EXPECT_EQ(total, s.total_cycles);
  // Whatever part of the padded 2^po2 totals is neither user nor paging work is counted as
  // reserved.
  EXPECT_EQ(s.total_cycles, s.user_cycles + s.paging_cycles + s.reserved_cycles);
}

TEST(BuiltinGuest, JournalIsTheSha256OfTheInput) {
  // The sizes cover an empty input, a short one, one spanning several chunks, and 1 MiB, which
  // produces many segments.
  for (size_t n : {size_t{0}, size_t{27}, size_t{1000}, size_t{1} << 20}) {
    const std::vector<uint8_t> input = pattern(n);
    const std::array<uint8_t, 32> digest = openssl_sha256(input);
    auto x = executor_for(guest_env(input, digest));
    Result<Session> s = x->run();
    ASSERT_TRUE(s.ok()) << n << ": " << s.error().to_string();
    EXPECT_EQ(s->exit_code, ExitCode::halted(0)) << n;
    ASSERT_TRUE(s->journal.has_value());
    // The journal holds the 32-byte digest with each byte as its own word, so 32 × 4 = 128 bytes.
    EXPECT_EQ(s->journal->bytes.size(), 128u);
    auto decoded = journal_decode_bytes32(*s->journal);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), digest) << n;
    EXPECT_EQ(s->pre_state, (SystemState{0, program_image_root()}));
    EXPECT_EQ(s->post_state, (SystemState{0, Digest::zero()}));
    check_segments(s.value(), s->journal->bytes);

    // The ecall metrics are listed in name order, so index 4 is Terminate and index 5 is User.
    // Terminate runs exactly once, and User never runs.
    ASSERT_EQ(s->ecall_metrics.size(), 7u);
    const char* names[] = {"BigInt", "Poseidon2", "Read", "Sha2", "Terminate", "User", "Write"};
    for (size_t k = 0; k < 7; ++k) EXPECT_EQ(s->ecall_metrics[k].name, names[k]);
    EXPECT_EQ(s->ecall_metrics[4].count, 1u);
    EXPECT_EQ(s->ecall_metrics[5], (EcallMetric{"User", 0, 0}));
    // Reads: the length word, the bytes in 1 KiB chunks, the digest; each with a reply read.
    const uint64_t reads = 1 + (n + 255) / 256 + 1;
    // For n = 1000 this expects 1 + 4 + 1 = 6 reads carrying 4 × (1 + 1000 + 32) = 4132 bytes. For
    // n = 0 it expects 2 reads carrying 132 bytes.
    EXPECT_EQ(s->syscall_metrics[size_t(SyscallKind::Read)], (SyscallMetric{reads, 4 * (1 + n + 32)}));
    // The only write is the 128-byte journal.
    EXPECT_EQ(s->syscall_metrics[size_t(SyscallKind::Write)], (SyscallMetric{1, 128}));
    // For n = 1000 this expects 2 × (6 + 1) = 14 Read ecalls.
    EXPECT_EQ(s->ecall_metrics[2].count, 2 * (reads + 1));
  }
}

TEST(BuiltinGuest, WrongDigestPanics) {
  const std::vector<uint8_t> input = pattern(27);
  std::array<uint8_t, 32> digest = openssl_sha256(input);
  // Flipping a single bit of the expected digest is enough for the guest's check to fail.
  digest[31] ^= 0x80;
  auto x = executor_for(guest_env(input, digest));
  Result<Session> s = x->run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "Guest panicked: seal broken: sha256(bytes) != H");
}

TEST(BuiltinGuest, SmallSegmentsChainTheirStates) {
  const std::vector<uint8_t> input = pattern(5000);
  const std::array<uint8_t, 32> digest = openssl_sha256(input);
  // The directory is wiped before the run, so the file count below sees only this session's
  // segments.
  const std::string dir = testing::TempDir() + "ornix-exec-segments";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ExecutorEnv env = guest_env(input, digest, 14);
  env.segment_path = dir;
  auto x = executor_for(std::move(env));
  Result<Session> s = x->run();
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  ASSERT_GT(s->segments.size(), 2u);
  check_segments(s.value(), s->journal->bytes);
  for (size_t i = 0; i + 1 < s->segments.size(); ++i) {
    SessionSegment seg = s->segments[i]->load().value();
    EXPECT_EQ(seg.segment.po2, 14u);
    // Every segment except the last is cut at the po2-14 threshold. `segment_limits(14)` below
    // yields the same 14384.
    EXPECT_EQ(seg.segment.segment_threshold, 14384u);
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  // Each segment gets exactly one file, named after its index starting at 0.
  EXPECT_EQ(files, s->segments.size());
  EXPECT_TRUE(std::filesystem::exists(dir + "/0.bytes"));
  std::filesystem::remove_all(dir);
}

TEST(BuiltinGuest, TemporarySegmentDirectoryLivesWithItsShares) {
  const std::vector<uint8_t> input = pattern(27);
  auto x = executor_for(guest_env(input, openssl_sha256(input)));
  Result<Session> s = x->run();
  ASSERT_TRUE(s.ok());
  // With no segment path configured, the executor creates a temporary directory and keeps it
  // shared inside its environment.
  const auto* dir = std::get_if<std::shared_ptr<TempDir>>(&x->env().segment_path);
  ASSERT_NE(dir, nullptr);
  const std::string path = (*dir)->path();
  // Destroying the executor drops its share. The segment handles still hold theirs, so loading
  // keeps working until the last handle is cleared.
  x.reset();
  // The session's handle keeps the directory.
  EXPECT_TRUE(s->segments[0]->load().ok());
  s->segments.clear();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(BuiltinGuest, DevModeDiscardsSegments) {
  // The threadsafe style runs the death statement in a freshly started copy of the test binary
  // instead of a plain fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<uint8_t> input = pattern(27);
  auto x = executor_for(guest_env(input, openssl_sha256(input)));
  Result<Session> s = x->run_dev();
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(s->journal.has_value());
  ASSERT_EQ(s->segments.size(), 1u);
  // Dev mode yields a single placeholder handle and creates no segment directory. Loading that
  // handle aborts with "not implemented".
  EXPECT_NE(dynamic_cast<const NullSegmentHandle*>(s->segments[0].get()), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(x->env().segment_path));
  EXPECT_DEATH((void)s->segments[0]->load(), "not implemented");
}

TEST(BuiltinGuest, DumpPathReceivesTheFailingSegment) {
  const std::vector<uint8_t> input = pattern(1000);
  std::array<uint8_t, 32> digest = openssl_sha256(input);
  digest[0] ^= 1;
  const std::string path = testing::TempDir() + "ornix-exec-dump.bin";
  std::filesystem::remove(path);
  // The dump path is read from the environment during the run only. It is unset right away so
  // later tests write no dump.
  setenv("ORNIX_DUMP_PATH", path.c_str(), 1);
  auto x = executor_for(guest_env(input, digest, 14));
  Result<Session> s = x->run();
  unsetenv("ORNIX_DUMP_PATH");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "Guest panicked: seal broken: sha256(bytes) != H");
  std::ifstream f(path, std::ios::binary);
  ASSERT_TRUE(f.good());
  std::vector<uint8_t> dump((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The varint form: a page count, then the first page's index and its length 1024.
  ASSERT_GT(dump.size(), 1024u);
  EXPECT_GT(dump[0], 0);
  // Starting at 1 assumes the page count takes one varint byte, that is, that it is below 128.
  size_t at = 1;
  while (dump[at] & 0x80) ++at;  // the first page index
  // 1024 as a base-128 varint: its low 7 bits are 0, giving 0x80 with the continuation bit set,
  // and 1024 >> 7 = 8 gives the final byte 0x08.
  EXPECT_EQ(dump[at + 1], 0x80);
  EXPECT_EQ(dump[at + 2], 0x08);
  std::filesystem::remove(path);
}

TEST(BuiltinGuest, SegmentPo2OutsideTheRangeIsAnError) {
  // The rejected values lie on both sides of 13..=31: 0, 10 and 12 below it, and 32, 64 and 200
  // above.
  for (uint32_t po2 : {0u, 10u, 12u, 32u, 64u, 200u}) {
    const std::vector<uint8_t> input = pattern(27);
    auto x = executor_for(guest_env(input, openssl_sha256(input), po2));
    Result<Session> s = x->run_dev();
    ASSERT_FALSE(s.ok()) << po2;
    EXPECT_EQ(s.error().message(),
              "segment po2 " + std::to_string(po2) + " is outside the accepted range 13..=31");
  }
  // From these values, the margin below 2^po2 is 25000 cycles for po2 20 (1048576 − 1023576) and
  // po2 15 (32768 − 7768), but 2000 for po2 14.
  EXPECT_EQ(segment_limits(20).value().segment_threshold, 1023576u);
  EXPECT_EQ(segment_limits(14).value().segment_threshold, 14384u);
  EXPECT_EQ(segment_limits(15).value().segment_threshold, 7768u);
}

// The built-in program with its header replaced by one AbiVersion attribute.
std::vector<uint8_t> repack(uint8_t kind, const std::string& version) {
  ProgramBinary b = ProgramBinary::decode(builtin_guest_program()).value();
  auto u32 = [](std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
  };
  // The attribute is a leading 0x00 byte, the kind, a one-byte version length, then the version
  // text.
  std::vector<uint8_t> attribute = {0x00, kind, uint8_t(version.size())};
  attribute.insert(attribute.end(), version.begin(), version.end());
  std::vector<uint8_t> header;
  u32(header, 1);
  u32(header, uint32_t(attribute.size()));
  header.insert(header.end(), attribute.begin(), attribute.end());
  // Layout: magic, a format word of 1, the header length and header, the user ELF length and ELF,
  // then the kernel ELF running to the end. All words are little-endian.
  std::vector<uint8_t> out = {'O', 'X', 'B', 'F'};
  u32(out, 1);
  u32(out, uint32_t(header.size()));
  out.insert(out.end(), header.begin(), header.end());
  u32(out, uint32_t(b.user_elf.size()));
  out.insert(out.end(), b.user_elf.begin(), b.user_elf.end());
  out.insert(out.end(), b.kernel_elf.begin(), b.kernel_elf.end());
  return out;
}

TEST(ZkvmExecutor, ChecksTheProgramAbi) {
  struct Case {
    uint8_t kind;
    std::string version;
    std::string error;  // empty: accepted
  };
  // The version must satisfy ^1.0.0. Build metadata is accepted, while any prerelease, any 0.x and
  // any 2.x version is refused. Kind 1 is refused whatever its version.
  const Case cases[] = {
      {0, "1.0.0", ""},
      {0, "1.9.3", ""},
      {0, "1.0.0+build.7", ""},
      {0, "0.9.9", "ProgramBinary abi_version mismatch 0.9.9 doesn't match ^1.0.0"},
      {0, "2.0.0", "ProgramBinary abi_version mismatch 2.0.0 doesn't match ^1.0.0"},
      {0, "1.0.0-rc.1", "ProgramBinary abi_version mismatch 1.0.0-rc.1 doesn't match ^1.0.0"},
      {0, "1.4.0-beta", "ProgramBinary abi_version mismatch 1.4.0-beta doesn't match ^1.0.0"},
      {1, "1.0.0", "ProgramBinary abi_kind mismatch Linux != AbiKind::V1Compat"},
      {1, "9.0.0", "ProgramBinary abi_kind mismatch Linux != AbiKind::V1Compat"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> program = repack(c.kind, c.version);
    auto x = ZkvmExecutor::create(default_executor_env(), program);
    if (c.error.empty()) {
      ASSERT_TRUE(x.ok()) << c.version << ": " << x.error().to_string();
      // A freshly created executor starts with a zero syscall reply and no used assumptions.
      EXPECT_EQ(x.value()->syscall_reply(), (rv32im::SyscallReply{0, 0}));
      EXPECT_TRUE(x.value()->syscall_state().used_assumptions->list.empty());
    } else {
      ASSERT_FALSE(x.ok()) << c.version;
      EXPECT_EQ(x.error().message(), c.error);
    }
  }
  // Three arbitrary bytes do not form a container, so creation fails before any ABI check.
  EXPECT_FALSE(ZkvmExecutor::create(default_executor_env(), std::vector<uint8_t>{1, 2, 3}).ok());
}

TEST(BuiltinGuest, CommittedContainerMatchesItsRebuild) {
  const std::string rebuilt = ORNIX_GUEST_REBUILT;
  // When the build defines the rebuilt path as empty, the test is skipped rather than failed.
  if (rebuilt.empty()) GTEST_SKIP() << "no riscv32 toolchain: the guest was not rebuilt";
  std::ifstream f(rebuilt, std::ios::binary);
  ASSERT_TRUE(f.good()) << rebuilt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::span<const uint8_t> carried = builtin_guest_program();
  // The four-iterator `std::equal` also requires equal lengths, so a truncated or extended
  // container fails as well.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), carried.begin(), carried.end()))
      << "guest/ornix-guest.oxbf differs from the container built from guest/: commit the rebuilt file";
}

}  // namespace
}  // namespace ornix

namespace ornix {
namespace {

// Counts every trace event it receives and never fails one, so it cannot end the run early.
class CountingCallback final : public rv32im::TraceCallback {
 public:
  Status on_trace_event(const rv32im::TraceEvent&) override {
    ++events;
    return {};
  }
  uint64_t events = 0;
};

TEST(BuiltinGuest, ProfilePathWritesOneProfile) {
  const std::vector<uint8_t> input = pattern(27);
  const std::string path = testing::TempDir() + "ornix-exec-profile.pb";
  std::filesystem::remove(path);
  ExecutorEnv env = guest_env(input, openssl_sha256(input));
  auto first = std::make_shared<CountingCallback>();
  // Two callbacks are given. Because `pprof_out` is set, creation appends the profiler as a third
  // callback, checked just below.
  env.trace = {first, std::make_shared<CountingCallback>()};
  env.pprof_out = path;
  auto x = executor_for(std::move(env));
  ASSERT_EQ(x->env().trace.size(), 3u);
  EXPECT_EQ(x->env().trace[2], x->profiler());
  Result<Session> s = x->run_dev();
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  // Instruction starts and memory writes are both counted, so the total events exceed the user
  // cycles.
  EXPECT_GT(first->events, s->user_cycles);  // instruction starts and memory writes
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  // After the run has written its profile, the executor no longer exposes a profiler.
  EXPECT_EQ(x->profiler(), nullptr);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ornix

namespace ornix {
namespace {

TEST(BuiltinGuest, SessionLimitEndsTheRun) {
  const std::vector<uint8_t> input = pattern(27);
  ExecutorEnv env = guest_env(input, openssl_sha256(input));
  env.session_limit = 1000;
  auto x = executor_for(std::move(env));
  Result<Session> s = x->run_dev();
  ASSERT_FALSE(s.ok());
  // The run is stopped once the cycle count reaches the 1000-cycle session limit; the message
  // reports 1000 >= 1000.
  EXPECT_EQ(s.error().message(), "Session limit exceeded: 1000 >= 1000");
}

TEST(BuiltinGuest, WorkNonceCompletedBySegmentIndex) {
  const std::vector<uint8_t> input = pattern(3000);
  ExecutorEnv env = guest_env(input, openssl_sha256(input), 14);
  // The session keeps the base nonce as given. Each segment gets a copy whose third field is its
  // own index: 0, 1, 2, and so on.
  const WkprNonce base{{1, 2, 3, 4, 5}, 99, 0};
  env.work_nonce = base;
  const Digest input_digest{{8, 7, 6, 5, 4, 3, 2, 1}};
  // The same input digest is copied into every segment's claim.
  env.input_digest = input_digest;
  auto x = executor_for(std::move(env));
  Result<Session> s = x->run();
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  EXPECT_EQ(s->work_nonce, base);
  EXPECT_EQ(s->input_digest, input_digest);
  ASSERT_GT(s->segments.size(), 1u);
  for (size_t i = 0; i < s->segments.size(); ++i) {
    SessionSegment seg = s->segments[i]->load().value();
    EXPECT_EQ(seg.segment.work_nonce, (WkprNonce{base.log, base.job, uint32_t(i)}));
    EXPECT_EQ(seg.segment.claim.input_digest, input_digest);
  }
}

}  // namespace
}  // namespace ornix

namespace ornix {
namespace {

// Reads a little-endian 32-bit value at byte offset `at`.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The built-in program whose user code starts with `code` instead of its own entry.
std::vector<uint8_t> with_user_entry_code(const std::vector<uint32_t>& code) {
  ProgramBinary b = ProgramBinary::decode(builtin_guest_program()).value();
  std::vector<uint8_t> user(b.user_elf.begin(), b.user_elf.end());
  // These are the standard ELF32 header fields: e_entry at 0x18, e_phoff at 0x1C, e_phentsize at
  // 0x2A and e_phnum at 0x2C.
  const uint32_t entry = le32(user, 0x18);
  const uint32_t phoff = le32(user, 0x1C);
  const uint16_t phentsize = uint16_t(user[0x2A] | user[0x2B] << 8);
  const uint16_t phnum = uint16_t(user[0x2C] | user[0x2D] << 8);
  for (uint32_t i = 0; i < phnum; ++i) {
    const size_t ph = phoff + size_t(i) * phentsize;
    const uint32_t offset = le32(user, ph + 4), vaddr = le32(user, ph + 8), filesz = le32(user, ph + 16);
    // Only a loadable segment (p_type 1) whose file bytes cover the whole patch starting at the
    // entry is changed. Program headers that don't cover it are skipped.
    if (le32(user, ph) != 1 || entry < vaddr || entry + 4 * code.size() > vaddr + filesz) continue;
    for (size_t k = 0; k < code.size(); ++k)
      for (int j = 0; j < 4; ++j) user[offset + (entry - vaddr) + 4 * k + j] = uint8_t(code[k] >> (8 * j));
  }
  std::vector<uint8_t> out(builtin_guest_program().begin(), builtin_guest_program().end());
  // The offset is taken by pointer difference, which relies on the decoded `user_elf` viewing
  // bytes inside the container itself. The patched copy has the same size and overwrites that span
  // in place.
  const size_t user_at = size_t(b.user_elf.data() - builtin_guest_program().data());
  std::copy(user.begin(), user.end(), out.begin() + ptrdiff_t(user_at));
  return out;
}

// The RISC-V I-type encoding puts imm[11:0] in bits 31:20, rs1 in 19:15 and rd in 11:7, with
// funct3 0 and opcode 0x13, which together give ADDI. 0x73 with all other fields zero is ECALL.
constexpr uint32_t addi(uint32_t rd, uint32_t rs1, int32_t imm) {
  return (uint32_t(imm) & 0xFFF) << 20 | rs1 << 15 | rd << 7 | 0x13;
}
constexpr uint32_t kEcall = 0x73;
// These are the ABI numbers of registers t0, a1 and a2.
constexpr uint32_t T0 = 5, A1 = 11, A2 = 12;

TEST(BuiltinGuest, KernelRefusesBadUserEcallsWithAPanic) {
  struct Case {
    std::vector<uint32_t> code;
    std::string error;
  };
  // Values 3 and 8 in t0 are unknown user ecalls. With t0 = 1, a1 = 257 exceeds the 256-word
  // buffer limit, and a1 and a2 both zero are reported as a syscall with no name.
  const Case cases[] = {
      {{addi(T0, 0, 3), kEcall}, "Guest panicked: kernel: unknown user ecall"},
      {{addi(T0, 0, 8), kEcall}, "Guest panicked: kernel: unknown user ecall"},
      {{addi(T0, 0, 1), addi(A1, 0, 257), addi(A2, 0, 0x100), kEcall},
       "Guest panicked: kernel: syscall buffer larger than 256 words"},
      {{addi(T0, 0, 1), addi(A1, 0, 0), addi(A2, 0, 0), kEcall}, "Guest panicked: kernel: syscall without a name"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> program = with_user_entry_code(c.code);
    auto x = executor_for(default_executor_env(), program);
    Result<Session> s = x->run_dev();
    ASSERT_FALSE(s.ok()) << c.error;
    EXPECT_EQ(s.error().message(), c.error);
  }
}

}  // namespace
}  // namespace ornix
