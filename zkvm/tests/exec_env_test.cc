// The executor environment: its builder, the Keccak po2 from the process environment and
// the journal writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "zkvm/host/server/exec/executor_env.h"

namespace ornix {
namespace {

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
  std::vector<uint8_t> expected = {2, 0, 0, 0, 0xB1, 0, 0, 0, 0xB2, 0, 0, 0};
  for (uint8_t d : digest) expected.insert(expected.end(), {d, 0, 0, 0});
  EXPECT_EQ(env->input.size(), 140u);
  EXPECT_EQ(env->input, expected);
  auto fd0 = env->posix_io.borrow()->read_fds.at(0);
  EXPECT_EQ(read_all(*fd0.borrow_mut()), expected);
}

TEST(ExecutorEnvBuilder, EmptyInputLeavesAnEmptyReaderAndStandardStreams) {
  ExecutorEnvBuilder b;
  Result<ExecutorEnv> env = b.build();
  ASSERT_TRUE(env.ok());
  auto table = env->posix_io.borrow();
  EXPECT_TRUE(read_all(*table->read_fds.at(0).borrow_mut()).empty());
  EXPECT_TRUE(table->write_fds.contains(1));
  EXPECT_TRUE(table->write_fds.contains(2));
  EXPECT_FALSE(table->write_fds.contains(3));
}

TEST(ExecutorEnvBuilder, KeccakPo2FromTheEnvironment) {
  struct Case {
    const char* value;
    std::optional<uint32_t> po2;
    const char* error;
  };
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
  unsetenv("ORNIX_KECCAK_PO2");
  ExecutorEnvBuilder b;
  EXPECT_EQ(b.build()->keccak_max_po2, std::nullopt);
}

TEST(ExecutorEnvBuilder, BuildLeavesAFreshBuilder) {
  ExecutorEnvBuilder b;
  ASSERT_TRUE(b.write(uint32_t{7}).ok());
  ASSERT_TRUE(b.build().ok());
  EXPECT_TRUE(b.build()->input.empty());
}

TEST(JournalWriter, TakesWritesWholeUpToTheLimit) {
  auto journal = std::make_shared<JournalBuffer>();
  JournalWriter w(journal);
  journal->bytes.assign(JOURNAL_LIMIT - 1, 0);
  const uint8_t two[2] = {1, 2};
  EXPECT_EQ(w.write(std::span(two, 1)).value(), 1u);
  EXPECT_EQ(w.write(std::span(two, 1)).error().message(), "journal write limit reached");
  EXPECT_EQ(w.write(std::span(two, size_t{0})).value(), 0u);
  EXPECT_EQ(journal->bytes.size(), JOURNAL_LIMIT);

  journal->bytes.clear();
  const std::span<const uint8_t> parts[] = {{}, std::span(two, 2), std::span(two, 1)};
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
    SegmentPath share = dir.value();
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace ornix
