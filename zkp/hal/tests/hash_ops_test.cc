// Row hashing and the Merkle layer fold, with the batched Poseidon2 and Poseidon kernels and
// through the generic hash-function interface.
#include <atomic>
#include <mutex>

#include "test_util.h"

namespace ornix {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using test::contents;

class HashOps : public ::testing::TestWithParam<const char*> {
 protected:
  HashSuite s = test::suite(GetParam());
  CpuHal hal{s};
};

// The input is column-major with 2 rows and 3 columns: element (row r, column c) sits at c * 2 +
// r, so row 0 is m[0], m[2], m[4] as the trailing comment lays out.
TEST_P(HashOps, HashRowsHashesEachRowInColumnOrder) {
  auto m = test::random_elems(6, 1);  // a0 a1 b0 b1 c0 c1
  auto out = CpuBuffer<Digest>::zeroed("nodes", 2);
  hal.hash_rows(out, hal.elem_buffer_from_slice("evaluated", m));
  std::vector<Fp> row0 = {m[0], m[2], m[4]}, row1 = {m[1], m[3], m[5]};
  EXPECT_EQ(out.get_at(0), s.hashfn->hash_elem_slice(row0));
  EXPECT_EQ(out.get_at(1), s.hashfn->hash_elem_slice(row1));

  // A tall matrix written into the leaf half of a node buffer.
  const size_t rows = 1000, cols = 37;
  auto big = test::random_elems(rows * cols, 2);
  auto nodes = CpuBuffer<Digest>::zeroed("nodes", 2 * rows);
  // The leaves are written to the slice [rows, 2 * rows) of a 2 * rows node buffer, the upper half
  // of a heap-ordered tree whose parents sit below.
  hal.hash_rows(nodes.slice(rows, rows), hal.elem_buffer_from_slice("evaluated", big));
  std::vector<Fp> row(cols);
  // Checks every 97th row (0, 97, ..., 970) and gathers its columns with the column-major index c
  // * rows + r.
  for (size_t r = 0; r < rows; r += 97) {
    for (size_t c = 0; c < cols; ++c) row[c] = big[c * rows + r];
    ASSERT_EQ(nodes.get_at(rows + r), s.hashfn->hash_elem_slice(row)) << r;
  }
  // The node just below the slice is still zero, so hash_rows wrote only inside the slice it was
  // given.
  EXPECT_EQ(nodes.get_at(rows - 1), Digest());
}

TEST_P(HashOps, HashFoldBuildsOneLayer) {
  // Nodes [U, 2U) from [2U, 4U) with U = 300.
  const size_t u = 300;
  std::vector<Digest> init(4 * u);
  // Only the input layer [2U, 4U) gets digests, each from its own seed, so every child pair is
  // distinct.
  for (size_t i = 2 * u; i < 4 * u; ++i) init[i] = s.hashfn->hash_elem_slice(test::random_elems(3, i));
  auto io = CpuBuffer<Digest>::from_vec("nodes", init);
  hal.hash_fold(io, 2 * u, u);
  auto got = contents(io);
  // Node U + k must be the pair hash of children 2U + 2k and 2U + 2k + 1; for k = 0 that is node
  // 300 from nodes 600 and 601.
  for (size_t k = 0; k < u; ++k) ASSERT_EQ(got[u + k], s.hashfn->hash_pair(init[2 * u + 2 * k], init[2 * u + 2 * k + 1]));
  for (size_t i = 0; i < u; ++i) ASSERT_EQ(got[i], Digest());
  for (size_t i = 2 * u; i < 4 * u; ++i) ASSERT_EQ(got[i], init[i]);

  // Switched here because pool workers from the calls above may already be running when the death
  // test forks.
  test::threadsafe_death_tests();
  // Seven nodes are fewer than 2 * 4 = 8, so the size assertion fails and the process exits with
  // code 101.
  EXPECT_EXIT(hal.hash_fold(CpuBuffer<Digest>::zeroed("nodes", 7), 4, 2), ExitedWithCode(101),
              HasSubstr("assertion failed: io.size() >= 2 * input_size"));
}

TEST_P(HashOps, HashRowSubtreesEqualsRowHashesFolded) {
  struct Case {
    size_t nodes, levels;
  };
  // Node counts below, at and off the batched kernels' task and lane sizes, for every depth.
  for (const Case& c : {Case{1, 1}, Case{7, 1}, Case{33, 1}, Case{1000, 1}, Case{1, 3}, Case{5, 3},
                        Case{301, 3}, Case{3, 2}, Case{2, 6}, Case{9, 4}}) {
    SCOPED_TRACE(testing::Message() << c.nodes << " nodes, " << c.levels << " levels");
    // Leaf count is nodes << levels; with 301 nodes and 3 levels that is 2408 rows.
    const size_t rows = c.nodes << c.levels, cols = 29;
    auto m = hal.elem_buffer_from_slice("evaluated", test::random_elems(rows * cols, rows + c.levels));
    auto nodes = CpuBuffer<Digest>::zeroed("nodes", 2 * rows);
    hal.hash_rows(nodes.slice(rows, rows), m);
    // Folds one layer at a time from the leaves: for 2408 rows out takes 1204, 602 and 301, then
    // stops at 150, leaving the wanted layer in [c.nodes, 2 * c.nodes).
    for (size_t out = rows / 2; out >= c.nodes; out /= 2) hal.hash_fold(nodes, 2 * out, out);
    auto layer = CpuBuffer<Digest>::zeroed("nodes", c.nodes);
    hal.hash_row_subtrees(layer, m, c.levels);
    auto want = contents(nodes);
    auto got = contents(layer);
    for (size_t k = 0; k < c.nodes; ++k) ASSERT_EQ(got[k], want[c.nodes + k]) << k;
  }

  test::threadsafe_death_tests();
  auto out = CpuBuffer<Digest>::zeroed("nodes", 2);
  // Four rows are needed (2 nodes << 1 level), and 10 elements are not a multiple of 4.
  EXPECT_EXIT(hal.hash_row_subtrees(out, hal.new_elem_buffer("evaluated", 10), 1), ExitedWithCode(101),
              HasSubstr("columns * (nodes << levels) == matrix.size()"));
  // An empty output means zero rows, and the message shows the column count comes from a division
  // by the row count.
  EXPECT_EXIT(hal.hash_row_subtrees(out.slice(0, 0), hal.new_elem_buffer("evaluated", 10), 1),
              ExitedWithCode(101), HasSubstr("divide by zero"));
  // Two nodes << 7 levels is 256, so the sizes agree and only the level range check can fail.
  EXPECT_EXIT(hal.hash_row_subtrees(out, hal.new_elem_buffer("evaluated", 256), 7), ExitedWithCode(101),
              HasSubstr("7 levels is outside 1 to 6"));
}

TEST_P(HashOps, HashRowsSizeMismatchIsFatal) {
  test::threadsafe_death_tests();
  auto out = CpuBuffer<Digest>::zeroed("nodes", 4);
  // Four rows cannot divide 10 elements into whole columns.
  EXPECT_EXIT(hal.hash_rows(out, hal.new_elem_buffer("evaluated", 10)), ExitedWithCode(101),
              HasSubstr("columns * rows == matrix.size()"));
  EXPECT_EXIT(hal.hash_rows(out.slice(0, 0), hal.new_elem_buffer("evaluated", 10)),
              ExitedWithCode(101), HasSubstr("divide by zero"));
}

INSTANTIATE_TEST_SUITE_P(Suites, HashOps, ::testing::Values("poseidon2", "sha-256", "poseidon_254"));

// Records the pairs it is asked to hash.
class CountingHash final : public HashFn {
 public:
  // Returns a * 1000 + b on word 0, so an output digest shows which pair made it; the lock guards
  // seen because the fold may hash pairs on several threads.
  Digest hash_pair(const Digest& a, const Digest& b) const override {
    std::lock_guard<std::mutex> lock(mu);
    seen.push_back(a.words[0]);
    seen.push_back(b.words[0]);
    Digest d;
    d.words[0] = a.words[0] * 1000 + b.words[0];
    return d;
  }
  // These return zero digests; the fold test below calls only hash_pair.
  Digest hash_elem_slice(std::span<const Fp>) const override { return Digest(); }
  Digest hash_ext_elem_slice(std::span<const FpExt>) const override { return Digest(); }
  bool digest_is_canonical(const Digest&) const override { return true; }
  mutable std::mutex mu;
  mutable std::vector<uint32_t> seen;
};

TEST(HashFold, ReadsEachInputOnceAndWritesEachOutputOnce) {
  auto hash = std::make_shared<CountingHash>();
  CpuHal hal(HashSuite{"counting", hash, nullptr});
  const size_t u = 64;
  std::vector<Digest> init(4 * u);
  // Word 0 of each digest is its own index, so the recorded words name the nodes that were read.
  for (size_t i = 0; i < init.size(); ++i) init[i].words[0] = static_cast<uint32_t>(i);
  auto io = CpuBuffer<Digest>::from_vec("nodes", init);
  hal.hash_fold(io, 2 * u, u);
  // Sorted because parallel workers record pairs in no fixed order.
  std::sort(hash->seen.begin(), hash->seen.end());
  std::vector<uint32_t> expect;
  for (uint32_t i = 2 * u; i < 4 * u; ++i) expect.push_back(i);
  // Each input index 128 to 255 must appear exactly once, and no index below 2U at all.
  EXPECT_EQ(hash->seen, expect);
  // With U = 64, node 64 + k holds (128 + 2k) * 1000 + 129 + 2k; node 64 is 128129.
  for (size_t k = 0; k < u; ++k)
    EXPECT_EQ(io.get_at(u + k).words[0], (2 * u + 2 * k) * 1000 + 2 * u + 2 * k + 1);
}

}  // namespace
}  // namespace ornix
