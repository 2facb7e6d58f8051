// The write-once-memory row table: writes per row, the sorted order, each row's share of
// the sorted list and the entries injected into the row before.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/witgen/wom_table.h"

namespace ornix::recursion {
namespace {

std::array<Fp, 5> entry(uint32_t addr, uint32_t v0, uint32_t v1 = 0) { return {Fp(addr), Fp(v0), Fp(v1), Fp(), Fp()}; }

TEST(WomTableTest, SortsSharesAndInjects) {
  WomTable t(4);
  // Row 0 writes nothing; row 1 two accesses; row 2 three; row 3 one.
  t.write(1, entry(5, 9));
  t.write(1, entry(2, 7));
  t.write(2, entry(5, 9));
  t.write(2, entry(0, 0));
  t.write(2, entry(2, 3, 1));  // same address, smaller value: sorts first
  t.write(3, {Fp::from_raw(0), Fp(4), Fp(), Fp(), Fp()});
  EXPECT_EQ(t.counters(), (std::vector<uint32_t>{0, 2, 3, 1}));
  t.sort_and_scan();
  EXPECT_EQ(t.counters(), (std::vector<uint32_t>{0, 0, 2, 5}));
  const std::vector<std::array<uint32_t, 2>> order = {{0, 0}, {0, 4}, {2, 3}, {2, 7}, {5, 9}, {5, 9}};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(t.entries()[i].words[0], order[i][0]) << i;
    EXPECT_EQ(Fp::from_raw(t.entries()[i].words[1]).as_u32(), order[i][1]) << i;
  }
  for (size_t i = order.size(); i < t.entries().size(); ++i) EXPECT_TRUE(t.entries()[i].empty()) << i;

  const size_t steps = 8;
  std::vector<Fp> data(128 * steps, Fp::invalid());
  t.inject_backs(data.data(), steps);
  auto cell = [&](size_t col, size_t row) { return data[col * steps + row].as_u32(); };
  // Row 1's share starts the list: row 0 gets zeros. Row 2 starts at 2: row 1 gets sorted
  // entry 1; row 3 starts at 5: row 2 gets entry 4.
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(cell(c, 0), 0u);
  EXPECT_EQ(cell(0, 1), 0u);
  EXPECT_EQ(cell(1, 1), 4u);
  EXPECT_EQ(cell(0, 2), 5u);
  EXPECT_EQ(cell(1, 2), 9u);
  EXPECT_EQ(data[0 * steps + 3], Fp::invalid());  // the last row is nobody's predecessor

  // Each row reads its own share back, addresses in Montgomery form again.
  EXPECT_EQ(t.read_back(2), entry(2, 3, 1));
  EXPECT_EQ(t.read_back(2), entry(2, 7));
  EXPECT_EQ(t.read_back(2), entry(5, 9));
  EXPECT_EQ(t.read_back(3), entry(5, 9));
}

TEST(WomTableTest, ValueWordsCompareByTheirIntegers) {
  // Montgomery words order differently from the values they stand for.
  WomTable t(1);
  const Fp big = Fp::from_raw(1), small = Fp(2);  // big: 2^-32 mod p
  ASSERT_LT(big.raw(), small.raw());
  ASSERT_GT(big.as_u32(), small.as_u32());
  t.write(0, {Fp(1), big, Fp(), Fp(), Fp()});
  t.write(0, {Fp(1), small, Fp(), Fp(), Fp()});
  t.write(0, {Fp(1), Fp::from_raw(Fp::kP), Fp(), Fp(), Fp()});  // the word p is 0
  t.sort_and_scan();
  EXPECT_EQ(t.entries()[0].words[1], Fp::kP);
  EXPECT_EQ(t.entries()[1].words[1], small.raw());
  EXPECT_EQ(t.entries()[2].words[1], big.raw());
}

TEST(WomTableTest, EmptyTables) {
  for (size_t rows : {0, 1}) {
    WomTable t(rows);
    t.sort_and_scan();
    std::vector<Fp> data(5 * 2, Fp::invalid());
    t.inject_backs(data.data(), 2);
    for (Fp f : data) EXPECT_EQ(f, Fp::invalid());
  }
}

TEST(WomTableDeathTest, TenthAccessOfARow) {
  WomTable t(2);
  for (size_t i = 0; i < kMaxWomRowsPerCycle; ++i) t.write(1, entry(1, 1));
  EXPECT_EXIT(t.write(1, entry(1, 1)), ::testing::ExitedWithCode(101), "idx < kMaxWomRowsPerCycle");
}

}  // namespace
}  // namespace ornix::recursion
