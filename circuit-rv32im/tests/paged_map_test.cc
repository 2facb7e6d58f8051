#include "circuit-rv32im/prove/witgen/paged_map.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

TEST(PagedMapTest, InsertReturnsPreviousEntry) {
  PagedMap map;
  EXPECT_EQ(map.insert(0x1234, 7), (PagedMap::Previous{false, 0}));
  EXPECT_EQ(map.insert(0x1234, 9), (PagedMap::Previous{true, 7}));
  EXPECT_EQ(map.lookup(0x1234), 9u);
  // A zero value is still present.
  EXPECT_EQ(map.insert(0x1235, 0), (PagedMap::Previous{false, 0}));
  EXPECT_EQ(map.lookup(0x1235), 0u);
  EXPECT_EQ(map.insert(0x1235, 1), (PagedMap::Previous{true, 0}));
}

TEST(PagedMapTest, LookupCreatesNothingAndSeesOnlyPresentEntries) {
  PagedMap map;
  EXPECT_EQ(map.index_table_count(), 1u);
  EXPECT_EQ(map.leaf_table_count(), 1u);
  EXPECT_FALSE(map.lookup(0).has_value());
  EXPECT_FALSE(map.lookup(0x3FFFC084).has_value());
  EXPECT_EQ(map.index_table_count(), 1u);
  EXPECT_EQ(map.leaf_table_count(), 1u);

  map.insert(0x3FFFC084, 1);
  EXPECT_EQ(map.index_table_count(), 2u);
  EXPECT_EQ(map.leaf_table_count(), 2u);
  // Same leaf table, entry not present.
  EXPECT_FALSE(map.lookup(0x3FFFC085).has_value());
  // Same index table, no leaf table for this middle index.
  EXPECT_FALSE(map.lookup(0x3FFFC400).has_value());
  EXPECT_EQ(map.leaf_table_count(), 2u);
}

TEST(PagedMapTest, TablesAreSharedByNeighbouringAddresses) {
  struct Case {
    uint32_t address;
    size_t index_tables_after;
    size_t leaf_tables_after;
  };
  // Each row inserts one address into the same map, in order.
  const Case cases[] = {
      {0x3FFFC084, 2, 2},  // first touch: one index table and one leaf table
      {0x3FFFC085, 2, 2},  // same 1024-word block
      {0x3FFFC400, 2, 3},  // next 1024-word block: a leaf table only
      {0x44000000, 3, 4},  // another top index: both
      {0x7FFFFFFF, 4, 5},  // the last address the top table covers
      {0x00000000, 5, 6},
  };
  PagedMap map;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    map.insert(c.address, c.address ^ 0x5A5A5A5A);
    EXPECT_EQ(map.index_table_count(), c.index_tables_after);
    EXPECT_EQ(map.leaf_table_count(), c.leaf_tables_after);
  }
  for (const Case& c : cases) EXPECT_EQ(map.lookup(c.address), c.address ^ 0x5A5A5A5A);
}

TEST(PagedMapTest, InsertIfAbsentKeepsFirstValue) {
  PagedMap map;
  map.insert_if_absent(0x100, 5);
  map.insert_if_absent(0x100, 7);
  EXPECT_EQ(map.lookup(0x100), 5u);
  EXPECT_EQ(map.insert(0x100, 8), (PagedMap::Previous{true, 5}));
  // It allocates like insert.
  PagedMap other;
  other.insert_if_absent(0x44000000, 1);
  EXPECT_EQ(other.index_table_count(), 2u);
  EXPECT_EQ(other.leaf_table_count(), 2u);
}

TEST(PagedMapTest, AddressesBeyondTopTable) {
  PagedMap map;
  // Lookups of such addresses are guest-reachable (accelerators take word addresses from
  // registers) and must not stop the host.
  EXPECT_FALSE(map.lookup(0x80000000).has_value());
  EXPECT_FALSE(map.lookup(0xFFFFFFFF).has_value());
  EXPECT_EXIT(map.insert(0x80000000, 1), ::testing::ExitedWithCode(101), "top table");
  EXPECT_EXIT(map.insert_if_absent(0xFFFFFFFF, 1), ::testing::ExitedWithCode(101), "top table");
}

TEST(PagedMapTest, NewTablesAreZero) {
  auto index = PagedMap::new_index_table();
  auto leaf = PagedMap::new_leaf_table();
  for (uint32_t v : *index) ASSERT_EQ(v, 0u);
  for (const auto& e : *leaf) ASSERT_EQ(e.present, 0u);
}

}  // namespace
}  // namespace ornix
