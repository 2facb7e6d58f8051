// The executor environment: its builder, the Keccak po2 from the process environment and
// the journal writer.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {
namespace {

// Drains a reader through a 7-byte buffer, so the chunks straddle the 4-byte words of the encoded
// input. It stops at the first read that returns zero bytes and treats that as the end of the
// data.
std::vector<uint8_t> read_all(GuestReader& r) {
  std::vector<uint8_t> out;
  uint8_t buf[7];
  for (;;) {
    size_t n = r.read(buf).value();
    if (n == 0) return out;
    out.insert(out.end(), buf, buf + n);
  }
}

TEST(ExecutorEnvBuilder, InputIsWordsOfTheValues) {
  ExecutorEnvBuilder b;
  ASSERT_TRUE(b.write(std::vector<uint8_t>{0xB1, 0xB2}).ok());
  std::array<uint8_t, 32> digest;
  for (int i = 0; i < 32; ++i) digest[i] = uint8_t(0xC0 + i);
  ASSERT_TRUE(b.write(digest).ok());
  Result<ExecutorEnv> env = b.build();
  ASSERT_TRUE(env.ok());
  // A vector is written as a little-endian length word followed by one word per byte, each byte
  // widened to its own word. The fixed 32-byte array gets no length word, so the total is 3 words
  // + 32 words = 140 bytes.
  std::vector<uint8_t> expected = {2, 0, 0, 0, 0xB1, 0, 0, 0, 0xB2, 0, 0, 0};
  for (uint8_t d : digest) expected.insert(expected.end(), {d, 0, 0, 0});
  EXPECT_EQ(env->input.size(), 140u);
  EXPECT_EQ(std::vector<uint8_t>(env->input.begin(), env->input.end()), expected);
  // Descriptor 0 must serve exactly the bytes that `env->input` holds, so the reader gives the
  // same 140 bytes.
  auto fd0 = env->posix_io.borrow()->read_fds.at(0);
  EXPECT_EQ(read_all(*fd0.borrow_mut()), expected);
}

TEST(ExecutorEnvBuilder, ByteVectorsInEveryForm) {
  const std::vector<uint8_t> two = {0xFF, 0x00};
  const uint8_t raw[3] = {1, 2, 3};
  struct Case {
    std::string name;
    std::function<Status(ExecutorEnvBuilder&)> write;
    std::vector<uint8_t> words;
  };
  // Drops the value of a write's result and keeps only whether it failed, so every case lambda
  // returns a plain Status.
  const auto ok = [](const auto& r) -> Status {
    if (!r) return r.error();
    return {};
  };
  // Even an empty vector or span yields a length word of zero. The expectations show that a span
  // and a vector encode the same way.
  const Case cases[] = {
      {"empty-vector", [&](auto& b) { return ok(b.write(std::vector<uint8_t>{})); }, {0, 0, 0, 0}},
      {"empty-span", [&](auto& b) { return ok(b.write(std::span<const uint8_t>())); }, {0, 0, 0, 0}},
      {"vector", [&](auto& b) { return ok(b.write(two)); }, {2, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {"span", [&](auto& b) { return ok(b.write(std::span<const uint8_t>(raw))); },
       {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
      {"after-a-word-and-reserved",
       [&](auto& b) {
         // Reserving input capacity adds no bytes. The expected words show the u32 0x01020304 as
         // its own little-endian word {4,3,2,1}, with no length word, ahead of the vector.
         b.reserve_input(1 << 10);
         if (auto w = b.write(uint32_t{0x01020304}); !w) return Status(w.error());
         return ok(b.write(two));
       },
       {4, 3, 2, 1, 2, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ExecutorEnvBuilder b;
    ASSERT_TRUE(c.write(b).ok()) << c.name;
    Result<ExecutorEnv> env = b.build();
    ASSERT_TRUE(env.ok()) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(env->input.begin(), env->input.end()), c.words) << c.name;
    EXPECT_EQ(read_all(*env->posix_io.borrow()->read_fds.at(0).borrow_mut()), c.words) << c.name;
  }
}

// Builds an environment over `input` with the address space limited to what is in use plus
// one and a half times the encoded input, and reads it back: the status says which step failed.
int build_under_address_limit(const std::vector<uint8_t>& input) {
  // One length word plus one word per byte. For the 32 MiB input below this is 128 MiB + 4 bytes.
  const size_t encoded = 4 * (input.size() + 1);
  long pages = 0;
  // The first field of statm is the process's total size in pages. Multiplied by the page size, it
  // gives the address space already mapped.
  FILE* statm = std::fopen("/proc/self/statm", "r");
  // Each nonzero return names the step that failed, so the exit code of the child tells which
  // check broke.
  if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) return 2;
  std::fclose(statm);
  const rlim_t in_use = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
  // The soft and hard limits are equal. The headroom is one and a half encodings: one held copy
  // fits, but a second full copy of `encoded` bytes would push the process past the limit.
  const rlimit limit{in_use + encoded + encoded / 2, in_use + encoded + encoded / 2};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  ExecutorEnvBuilder b;
  if (!b.write(input).ok()) return 4;
  Result<ExecutorEnv> env = b.build();
  if (!env.ok() || env->input.size() != encoded) return 5;
  uint8_t head[8];
  auto fd0 = env->posix_io.borrow()->read_fds.at(0);
  // `head[0..3]` is the length word, so `head[4]` and `head[5]` are the first input byte 0xA5 and
  // the zero that widens it.
  if (fd0.borrow_mut()->read(head).value() != 8 || head[4] != 0xA5 || head[5] != 0) return 6;
  return 0;
}

// The encoded input is four times the input's size; the builder and the built environment
// hold it once, shared with descriptor 0, with no word vector or copy between. Checked in a
// child process under an address-space limit that a second copy would exceed.
TEST(ExecutorEnvBuilder, HoldsTheEncodedInputOnce) {
  const std::vector<uint8_t> input(size_t{32} << 20, 0xA5);
  // The limit is set inside a child process, so it cannot starve the test runner. `_exit` turns
  // the helper's status into the exit code without running destructors or exit handlers.
  EXPECT_EXIT(_exit(build_under_address_limit(input)), testing::ExitedWithCode(0), "");
}

TEST(ExecutorEnvBuilder, EmptyInputLeavesAnEmptyReaderAndStandardStreams) {
  ExecutorEnvBuilder b;
  Result<ExecutorEnv> env = b.build();
  ASSERT_TRUE(env.ok());
  auto table = env->posix_io.borrow();
  // With nothing written, descriptor 0 still exists and reads as empty. Descriptors 1 and 2 are
  // present, and descriptor 3 is not.
  EXPECT_TRUE(read_all(*table->read_fds.at(0).borrow_mut()).empty());
  EXPECT_TRUE(table->write_fds.contains(1));
  EXPECT_TRUE(table->write_fds.contains(2));
  EXPECT_FALSE(table->write_fds.contains(3));
}

// Reads of any size, empty ones (whose buffer pointer is null) among them, over no bytes and
// over some.
TEST(BytesReader, ReadsInPiecesOfAnySize) {
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, five}) {
    BytesReader r{SharedBytes(bytes)};
    std::vector<uint8_t> got;
    // The requested sizes mix zero, small and oversized reads. Over the five bytes the returned
    // counts are 0, 2, 0, 3, 0, 0, which adds up to all five bytes.
    for (size_t want : {size_t{0}, size_t{2}, size_t{0}, size_t{9}, size_t{0}, size_t{1}}) {
      std::vector<uint8_t> buf(want);
      const size_t n = r.read(buf).value();
      // A read may return fewer bytes than asked but never more, so only the first `n` bytes of
      // `buf` are kept.
      ASSERT_LE(n, want);
      got.insert(got.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(n));
    }
    EXPECT_EQ(got, bytes);
  }
}

TEST(ExecutorEnvBuilder, KeccakPo2FromTheEnvironment) {
  struct Case {
    const char* value;
    std::optional<uint32_t> po2;
    const char* error;
  };
  // Leading '+' is accepted, the range is inclusive 14..=18, and a value that overflows u32 has
  // its own message. A leading '-' and an embedded space are both invalid digits.
  const Case cases[] = {
      {"+16", 16, nullptr},
      {"14", 14, nullptr},
      {"18", 18, nullptr},
      {"13", {}, "invalid keccak po2 13. Expected range: 14..=18"},
      {"19", {}, "invalid keccak po2 19. Expected range: 14..=18"},
      {"4294967296", {}, "number too large to fit in target type"},
      {"", {}, "cannot parse integer from empty string"},
      {"-1", {}, "invalid digit found in string"},
      {"1 6", {}, "invalid digit found in string"},
  };
  for (const Case& c : cases) {
    setenv("ORNIX_KECCAK_PO2", c.value, 1);
    ExecutorEnvBuilder b;
    // The field is preset to 15, yet each expected result follows the variable instead.
    b.env().keccak_max_po2 = 15;  // the variable is read even when the field is set
    Result<ExecutorEnv> env = b.build();
    if (c.error) {
      ASSERT_FALSE(env.ok()) << c.value;
      EXPECT_EQ(env.error().message(), c.error) << c.value;
    } else {
      ASSERT_TRUE(env.ok()) << c.value;
      EXPECT_EQ(env->keccak_max_po2, c.po2) << c.value;
    }
  }
  // With the variable unset and the field left alone, no Keccak po2 is chosen at all.
  unsetenv("ORNIX_KECCAK_PO2");
  ExecutorEnvBuilder b;
  EXPECT_EQ(b.build()->keccak_max_po2, std::nullopt);
}

TEST(ExecutorEnvBuilder, BuildLeavesAFreshBuilder) {
  ExecutorEnvBuilder b;
  ASSERT_TRUE(b.write(uint32_t{7}).ok());
  ASSERT_TRUE(b.build().ok());
  // The first build takes the written input, so a second build from the same builder sees no
  // input.
  EXPECT_TRUE(b.build()->input.empty());
}

TEST(JournalWriter, TakesWritesWholeUpToTheLimit) {
  auto journal = std::make_shared<JournalBuffer>();
  JournalWriter w(journal);
  // The journal already holds one byte less than the limit. A 1-byte write then fills it exactly,
  // the next write is refused whole, and a zero-length write still succeeds at the limit.
  journal->bytes.assign(JOURNAL_LIMIT - 1, 0);
  const uint8_t two[2] = {1, 2};
  EXPECT_EQ(w.write(std::span(two, 1)).value(), 1u);
  EXPECT_EQ(w.write(std::span(two, 1)).error().message(), "journal write limit reached");
  EXPECT_EQ(w.write(std::span(two, size_t{0})).value(), 0u);
  EXPECT_EQ(journal->bytes.size(), JOURNAL_LIMIT);

  journal->bytes.clear();
  const std::span<const uint8_t> parts[] = {{}, std::span(two, 2), std::span(two, 1)};
  // Only the first non-empty part is taken. The empty part is skipped, {1,2} is written, and the
  // call stops there, so the third part never reaches the journal.
  EXPECT_EQ(w.write_vectored(parts).value(), 2u);
  EXPECT_EQ(journal->bytes, (std::vector<uint8_t>{1, 2}));
}

TEST(TempDir, RemovedWithItsLastHolder) {
  std::string path;
  {
    auto dir = TempDir::create();
    ASSERT_TRUE(dir.ok());
    path = dir.value()->path();
    FILE* f = fopen((path + "/x").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Makes a second holder of the same directory. Both holders die at the end of the block, and
    // only then may the directory, with the file `x` inside it, be removed.
    SegmentPath share = dir.value();
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace ornix
