// Compute buffers, slices, views and the memory accounting.
#include <thread>

#include "test_util.h"
#include "zkp/hal/cpu_buffer.h"
#include "zkp/hal/memory_tracker.h"

namespace ornix {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using test::contents;

// Each row applies one add or sub and gives the total and peak after it. The peak stays 16 through
// the drop to 0 and the add of 8, and moves only when a total passes it, to 40 and then 42.
TEST(MemoryTracker, TotalsAndPeak) {
  MemoryTracker t;
  const struct {
    bool add;
    int64_t bytes, total, peak;
  } steps[] = {{true, 16, 16, 16}, {false, 16, 0, 16}, {true, 8, 8, 16}, {false, 8, 0, 16},
               {true, 40, 40, 40}, {true, 2, 42, 42},  {false, 30, 12, 42}};
  for (const auto& s : steps) {
    s.add ? t.add(s.bytes) : t.sub(s.bytes);
    EXPECT_EQ(t.total(), s.total);
    EXPECT_EQ(t.peak(), s.peak);
  }
}

TEST(MemoryTracker, CountsEveryBufferKind) {
  MemoryTracker& g = MemoryTracker::global();
  // Counts are read relative to the live total at entry, so buffers held elsewhere in the process
  // don't disturb the sums.
  int64_t base = g.total();
  CpuHal hal(test::suite("poseidon2"));
  {
    auto fp = hal.new_elem_buffer("coeffs", 10);
    EXPECT_EQ(g.total(), base + 40);
    auto ext = hal.new_ext_buffer("combos", 3);
    EXPECT_EQ(g.total(), base + 40 + 48);
    auto filled = hal.new_elem_buffer_filled("data", 5, Fp::invalid());
    auto from = hal.elem_buffer_from_slice("out", test::random_elems(7, 1));
    auto idx = hal.index_buffer_from_slice(std::vector<uint32_t>{1, 2});
    auto xs = hal.ext_buffer_from_slice(test::random_exts(2, 1));
    auto dig = CpuBuffer<Digest>::from_vec("nodes", std::vector<Digest>(4));
    // Per buffer: 5 and 7 elements of 4 bytes (20 and 28), two 4-byte indices (8), two 16-byte
    // extension elements (32) and four 32-byte digests (128).
    EXPECT_EQ(g.total(), base + 40 + 48 + 20 + 28 + 8 + 32 + 128);
    EXPECT_GE(g.peak(), g.total());
  }
  EXPECT_EQ(g.total(), base);
}

TEST(MemoryTracker, SlicesKeepStorageAliveAndPeakStays) {
  MemoryTracker& g = MemoryTracker::global();
  int64_t base = g.total();
  CpuBuffer<FpExt> slice = CpuBuffer<FpExt>::zeroed("xs", 1);  // replaced below
  {
    auto buf = CpuBuffer<FpExt>::zeroed("combos", 100);
    // The 16 bytes are the one-element placeholder, and the 1600 are 100 extension elements of 16
    // bytes each.
    EXPECT_EQ(g.total(), base + 16 + 1600);
    slice = buf.slice(10, 5);
  }
  // The first buffer is gone; the slice still holds the 100-element storage.
  EXPECT_EQ(g.total(), base + 1600);
  int64_t peak = g.peak();
  EXPECT_GE(peak, base + 16 + 1600);
  // An empty buffer takes the slice's place and drops the last reference to the 100-element
  // storage. The total falls to base while the peak keeps its value.
  slice = CpuBuffer<FpExt>::zeroed("xs", 0);
  EXPECT_EQ(g.total(), base);
  EXPECT_EQ(g.peak(), peak);

  // A 4-word and then a 2-word buffer.
  { auto a = CpuBuffer<Fp>::zeroed("a", 4); EXPECT_EQ(g.total(), base + 16); }
  EXPECT_EQ(g.total(), base);
  { auto b = CpuBuffer<Fp>::zeroed("b", 2); EXPECT_EQ(g.total(), base + 8); }
  EXPECT_EQ(g.total(), base);
  // The 16- and 8-byte buffers stay far below the total reached earlier, so the peak read before
  // them is unchanged.
  EXPECT_EQ(g.peak(), peak);
}

// Eight threads each make and drop 1000 buffers and full slices of them, of t*7 + i%13 elements
// (up to 61 for thread 7). Any lost or unmatched update would leave the total off base.
TEST(MemoryTracker, ConcurrentBuffersBalance) {
  MemoryTracker& g = MemoryTracker::global();
  int64_t base = g.total();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        auto b = CpuBuffer<Fp>::zeroed("data", static_cast<size_t>(t * 7 + i % 13));
        auto s = b.slice(0, b.size());
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(g.total(), base);
}

TEST(CpuBuffer, ConstructorsNameAndFill) {
  CpuHal hal(test::suite("poseidon2"));
  auto zeros = hal.new_elem_buffer("coeffs", 3);
  EXPECT_STREQ(zeros.name(), "coeffs");
  EXPECT_EQ(contents(zeros), std::vector<Fp>(3));
  EXPECT_EQ(contents(hal.new_ext_buffer("combos", 2)), std::vector<FpExt>(2));
  auto filled = hal.new_elem_buffer_filled("code", 40000, Fp::invalid());
  // Fp::invalid() is stored as the word 0xFFFFFFFF in every cell.
  for (Fp x : contents(filled)) ASSERT_EQ(x.raw(), 0xFFFFFFFFu);
  auto words = test::random_elems(5, 3);
  EXPECT_EQ(contents(hal.elem_buffer_from_slice("out", words)), words);
  auto which = hal.index_buffer_from_slice(std::vector<uint32_t>{7, 8});
  EXPECT_STREQ(which.name(), "which");
  EXPECT_EQ(contents(which), (std::vector<uint32_t>{7, 8}));
  auto exts = test::random_exts(3, 4);
  auto xs = hal.ext_buffer_from_slice(exts);
  EXPECT_STREQ(xs.name(), "xs");
  EXPECT_EQ(contents(xs), exts);
}

TEST(CpuBuffer, SlicesOfSlicesAddOffsets) {
  std::vector<Fp> v;
  for (uint32_t i = 0; i < 10; ++i) v.push_back(Fp(i));
  auto buf = CpuBuffer<Fp>::from_slice("data", v);
  // Offsets add up: slice(2, 6) starts at 2, and its slice(1, 3) starts at 3. So the inner view
  // holds elements 3, 4 and 5 of the same storage.
  auto inner = buf.slice(2, 6).slice(1, 3);
  EXPECT_STREQ(inner.name(), "data");
  EXPECT_EQ(inner.offset(), 3u);
  EXPECT_EQ(contents(inner), (std::vector<Fp>{Fp(3), Fp(4), Fp(5)}));
  EXPECT_EQ(inner.storage_id(), buf.storage_id());
  // get_at counts from the start of the storage.
  EXPECT_EQ(inner.get_at(9), Fp(9));
  // Writes through a slice are seen by the whole buffer.
  inner.write_slice()[0] = Fp(42);
  EXPECT_EQ(buf.get_at(3), Fp(42));
  // An end exactly at the length is allowed: 4 + 6 = 10.
  EXPECT_EQ(buf.slice(4, 6).size(), 6u);
  auto empty = CpuBuffer<Fp>::zeroed("data", 0);
  EXPECT_EQ(empty.slice(0, 0).size(), 0u);
}

TEST(CpuBuffer, SliceErrorsHaveExactText) {
  auto buf = CpuBuffer<Fp>::zeroed("data", 10);
  const struct {
    size_t offset, size;
    const char* text;
  } cases[] = {
      {5, 6, "Attempting to slice [5, 5 + 6 = 11) from a slice of length 10"},
      {11, 0, "Attempting to slice [11, 11 + 0 = 11) from a slice of length 10"},
      {2, SIZE_MAX, "Attempting to slice [2, 2 + 18446744073709551615 = 18446744073709551617) "
                    "from a slice of length 10"},
  };
  // The reported end is the exact sum even past the range of size_t: 2 + SIZE_MAX is printed as
  // 18446744073709551617. Offset 11 with size 0 also fails, because its end passes 10.
  for (const auto& c : cases)
    EXPECT_EXIT(buf.slice(c.offset, c.size), ExitedWithCode(101), HasSubstr(c.text));
  auto inner = buf.slice(2, 6);
  // A slice is bounded by its own length of 6, not by the 10 elements of its storage.
  EXPECT_EXIT(inner.slice(1, 6), ExitedWithCode(101),
              HasSubstr("Attempting to slice [1, 1 + 6 = 7) from a slice of length 6"));
  EXPECT_EXIT(buf.get_at(10), ExitedWithCode(101), HasSubstr("index out of range"));
}

TEST(SharedView, BoundsAndNarrowing) {
  auto buf = CpuBuffer<Digest>::zeroed("nodes", 8);
  {
    SharedView<Digest> view = buf.shared_view();
    // upper covers elements 4 to 7, and its positions count from 4. So upper.set(3) writes element
    // 7, and upper.get(4) is out of range.
    SharedView<Digest> upper = view.narrow(4, 4);
    Digest d;
    d.words[0] = 5;
    upper.set(3, d);
    EXPECT_EQ(view.get(7), d);
    EXPECT_EXIT(upper.get(4), ExitedWithCode(101), HasSubstr("assertion failed: offset < self.size"));
    EXPECT_EXIT(view.set(8, d), ExitedWithCode(101), HasSubstr("assertion failed: offset < self.size"));
  }
  // The view's guard is gone: the buffer can be read again.
  EXPECT_EQ(buf.get_at(7).words[0], 5u);
}

}  // namespace
}  // namespace ornix
