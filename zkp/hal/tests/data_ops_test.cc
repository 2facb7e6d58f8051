// Copies, zeroizing, scatter and strided block copies.
#include "test_util.h"

namespace ornix {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using test::contents;

class DataOps : public ::testing::Test {
 protected:
  CpuHal hal{test::suite("poseidon2")};
};

// Builds elements from their stored words, so a test can give exact words such as the 0xFFFFFFFF
// marker.
std::vector<Fp> raw(std::initializer_list<uint32_t> words) {
  std::vector<Fp> v;
  for (uint32_t w : words) v.push_back(Fp::from_raw(w));
  return v;
}

TEST_F(DataOps, CopyElems) {
  auto src = test::random_elems(100000, 1);
  auto into = hal.new_elem_buffer("out", src.size());
  hal.copy_elems(into, hal.elem_buffer_from_slice("coeffs", src));
  EXPECT_EQ(contents(into), src);
  test::threadsafe_death_tests();
  // Copying from 3 elements into the 100000-element buffer breaks the size invariant and stops the
  // process with code 101.
  EXPECT_EXIT(hal.copy_elems(into, hal.new_elem_buffer("coeffs", 3)), ExitedWithCode(101),
              HasSubstr("into.size() == from.size()"));
}

TEST_F(DataOps, ZeroizeUndefined) {
  auto buf = hal.elem_buffer_from_slice("data", raw({0xFFFFFFFF, 5, 0xFFFFFFFE, 0xFFFFFFFF}));
  hal.zeroize_undefined(buf);
  // Only the exact word 0xFFFFFFFF is reset; 0xFFFFFFFE stays.
  EXPECT_EQ(contents(buf), raw({0, 5, 0xFFFFFFFE, 0}));
  auto big = hal.new_elem_buffer_filled("accum", 50000, Fp::invalid());
  big.write_slice()[777] = Fp(3);
  hal.zeroize_undefined(big);
  auto got = contents(big);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i == 777 ? Fp(3) : Fp::zero());
}

TEST_F(DataOps, Scatter) {
  const std::vector<uint32_t> index = {5, 1, 7}, values = {10, 20, 30};
  // offsets {0, 2, 2, 3} gives the runs [0, 2), [2, 2) and [2, 3), so cells 5, 1 and 7 get 10, 20
  // and 30. A single offset or none gives no run, and {2, 0} writes nothing. {0, 1, 1, 2} stops
  // before the third write.
  const struct {
    std::vector<uint32_t> offsets;
    std::vector<Fp> expect;
  } cases[] = {
      {{0, 2, 2, 3}, raw({0, 20, 0, 0, 0, 10, 0, 30})},
      {{4}, raw({0, 0, 0, 0, 0, 0, 0, 0})},
      {{}, raw({0, 0, 0, 0, 0, 0, 0, 0})},
      {{2, 0}, raw({0, 0, 0, 0, 0, 0, 0, 0})},
      {{0, 1, 1, 2}, raw({0, 20, 0, 0, 0, 10, 0, 0})},
  };
  for (const auto& c : cases) {
    auto into = hal.new_elem_buffer("data", 8);
    hal.scatter(into, c.offsets, index, values);
    EXPECT_EQ(contents(into), c.expect);
  }
  // A later write to the same position wins.
  auto into = hal.new_elem_buffer("data", 8);
  // Both writes of one run hit cell 3, and the value 2 of the second one remains.
  hal.scatter(into, std::vector<uint32_t>{0, 2}, std::vector<uint32_t>{3, 3},
              std::vector<uint32_t>{1, 2});
  EXPECT_EQ(into.get_at(3).raw(), 2u);

  // A scatter large enough to be cut among threads: each of 2^17 cells written twice, in
  // runs of three writes, the later value winning wherever the cell lies.
  {
    const uint32_t n = 1u << 17;
    std::vector<uint32_t> big_index, big_values, big_offsets{0};
    for (uint32_t pass = 0; pass < 2; ++pass)
      for (uint32_t i = 0; i < n; ++i) {
        // 7919 is odd, so multiplying by it modulo 2^17 permutes the cells: each pass writes every
        // cell once.
        big_index.push_back((i * 7919u) % n);
        big_values.push_back(pass * n + i);
        if (big_index.size() % 3 == 0) big_offsets.push_back(static_cast<uint32_t>(big_index.size()));
      }
    // The 2^18 writes leave one write after the last full run of three, and the closing offset
    // covers it.
    big_offsets.push_back(static_cast<uint32_t>(big_index.size()));
    auto big = hal.new_elem_buffer("data", n);
    hal.scatter(big, big_offsets, big_index, big_values);
    const std::vector<Fp> got = contents(big);
    // Cell (i*7919) % n must end with the second pass's value, n + i.
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(got[(i * 7919u) % n].raw(), n + i) << i;
  }

  // The run [0, 4) reads past the three index entries. The next case writes cell 8 of an 8-cell
  // buffer.
  EXPECT_EXIT(hal.scatter(into, std::vector<uint32_t>{0, 4}, index, values), ExitedWithCode(101),
              HasSubstr("index out of range"));
  EXPECT_EXIT(hal.scatter(into, std::vector<uint32_t>{0, 1}, std::vector<uint32_t>{8}, values),
              ExitedWithCode(101), HasSubstr("index out of range"));
}

TEST_F(DataOps, CopyBlocksStrided) {
  std::vector<uint32_t> src(2048);
  for (uint32_t i = 0; i < src.size(); ++i) src[i] = 1000 + i;
  auto into = hal.new_elem_buffer("data", 4096);
  // Block 0 lands in [1024, 2048) and block 1 in [3072, 4096). Cells below 1024 and in [2048,
  // 3072) stay zero.
  hal.copy_blocks_strided(into, src, 2, 1024, 2048);
  auto got = contents(into);
  for (size_t i = 0; i < 4096; ++i) {
    uint32_t expect = 0;
    if (i >= 1024 && i < 2048) expect = src[i - 1024];
    if (i >= 3072) expect = src[1024 + i - 3072];
    ASSERT_EQ(got[i].raw(), expect) << i;
  }
  auto short_buf = hal.new_elem_buffer("data", 4095);
  // With 4095 cells, the last write at 1024 + 2048 + 1023 = 4095 is out of range. Three blocks
  // from a 2048-element source fail at source index 2048.
  EXPECT_EXIT(hal.copy_blocks_strided(short_buf, src, 2, 1024, 2048), ExitedWithCode(101),
              HasSubstr("destination index is 4095"));
  EXPECT_EXIT(hal.copy_blocks_strided(into, src, 3, 0, 1024), ExitedWithCode(101),
              HasSubstr("source index is 2048"));
}

}  // namespace
}  // namespace ornix
