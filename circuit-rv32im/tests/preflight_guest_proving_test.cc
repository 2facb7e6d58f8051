// The built-in guest at every segment po2 from 13 to 20 on several inputs: the preflight of
// each segment reproduces the executor's cycles, paging costs and roots, with closed chains.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

class PreflightGuestAtPo2 : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PreflightGuestAtPo2, EverySegmentOfEveryInput) {
  std::optional<std::vector<uint8_t>> bytes = builtin_guest_bytes();
  if (!bytes) GTEST_SKIP() << "the built-in guest is not available";
  Result<ProgramBinary> binary = ProgramBinary::decode(*bytes);
  ASSERT_TRUE(binary.ok()) << binary.error().to_string();
  Result<MemoryImage> image = binary->to_image();
  ASSERT_TRUE(image.ok()) << image.error().to_string();

  // Small po2 cut a run into thousands of segments; the longer inputs run at the larger ones.
  std::vector<size_t> lengths = {0, 27, 1000};
  if (GetParam() >= 15) lengths.push_back(20000);
  if (GetParam() >= 19) lengths.push_back(300000);
  for (size_t length : lengths) {
    SCOPED_TRACE("input of " + std::to_string(length) + " bytes");
    std::vector<uint8_t> input(length);
    for (size_t i = 0; i < length; ++i) input[i] = uint8_t(i * 131 + length);
    const Digest digest = sha256_hash_bytes(input);
    GuestIo io(guest_stdin(input, digest));
    ExecutedRun run = execute_segments(*image, GetParam(), &io.table);
    ASSERT_TRUE(run.status.ok()) << run.status.error().to_string();
    EXPECT_EQ(io.journal().size(), 128u);
    for (size_t k = 0; k < run.segments.size(); ++k) {
      const ExecutedSegment& s = run.segments[k];
      SCOPED_TRACE("segment " + std::to_string(k));
      Result<PreflightResult> r = preflight_result_new(s.segment, test_random_words());
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      expect_matches_executor(s, *r);
      if (HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SegmentPo2, PreflightGuestAtPo2, ::testing::Range(13u, 21u));

}  // namespace
}  // namespace ornix::rv32im::testing
