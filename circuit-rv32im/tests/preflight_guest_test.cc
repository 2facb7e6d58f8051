// The preflight of every segment of the built-in guest agrees with the executor: cycle
// counts, paging costs, pre- and post-state roots and closed transaction chains.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

TEST(PreflightGuest, EverySegmentMatchesTheExecutor) {
  std::optional<std::vector<uint8_t>> bytes = builtin_guest_bytes();
  if (!bytes) GTEST_SKIP() << "the built-in guest is not available";
  Result<ProgramBinary> binary = ProgramBinary::decode(*bytes);
  ASSERT_TRUE(binary.ok()) << binary.error().to_string();
  Result<MemoryImage> image = binary->to_image();
  ASSERT_TRUE(image.ok()) << image.error().to_string();

  std::vector<uint8_t> input(300);
  for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 7 + 1);
  GuestIo io(guest_stdin(input, sha256_hash_bytes(input)));
  ExecutedRun run = execute_segments(*image, 14, &io.table);
  ASSERT_TRUE(run.status.ok()) << run.status.error().to_string();
  ASSERT_GT(run.segments.size(), 1u);
  EXPECT_EQ(io.journal().size(), 128u);
  for (const ExecutedSegment& s : run.segments) {
    SCOPED_TRACE("segment po2 " + std::to_string(s.segment.po2));
    Result<PreflightResult> r = preflight_result_new(s.segment, test_random_words());
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    expect_matches_executor(s, *r);
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
