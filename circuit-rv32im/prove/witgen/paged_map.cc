/*
 * Implements the three-level map. top_ holds index-table numbers, and each index table holds
 * leaf-table numbers. Number 0 means "no table", because slot 0 of both lists is a placeholder.
 * Only the insert paths, through entry_for_insert, create tables. New tables are appended, so
 * existing numbers stay valid. lookup follows the same chain and stops at the first zero. restore
 * also goes through entry_for_insert, so restoring an absent entry leaves its tables in place.
 */
#include "circuit-rv32im/prove/witgen/paged_map.h"

#include "common/fatal.h"

namespace ornix {

namespace {

// The top index can reach 4095, but there are only 2048 top slots, so addresses from 0x80000000 up
// have no slot.
uint32_t top_index(uint32_t address) { return address >> 20; }
uint32_t middle_index(uint32_t address) { return (address >> 10) & 0x3FF; }
uint32_t leaf_index(uint32_t address) { return address & 0x3FF; }

}  // namespace

PagedMap::PagedMap() {
  index_tables_.push_back(new_index_table());
  leaf_tables_.push_back(new_leaf_table());
}

std::unique_ptr<PagedMap::IndexTable> PagedMap::new_index_table() {
  return std::make_unique<IndexTable>();  // value-initialised: all zero
}

std::unique_ptr<PagedMap::LeafTable> PagedMap::new_leaf_table() {
  return std::make_unique<LeafTable>();
}

PagedMap::LeafEntry& PagedMap::entry_for_insert(uint32_t address) {
  uint32_t top = top_index(address);
  ORNIX_CHECK(top < kTableEntries, "paged map: address beyond the top table");
  uint32_t t = top_[top];
  if (t == 0) {
    // A new table number is the list size before the push. Because of the placeholder it is never
    // 0.
    t = static_cast<uint32_t>(index_tables_.size());
    top_[top] = t;
    index_tables_.push_back(new_index_table());
  }
  ORNIX_CHECK(t < index_tables_.size(), "paged map: index table number without its table");
  // The reference stays valid while the new leaf table is pushed, because that push moves only
  // unique_ptrs and not the index table the reference points into.
  uint32_t& m_slot = (*index_tables_[t])[middle_index(address)];
  if (m_slot == 0) {
    m_slot = static_cast<uint32_t>(leaf_tables_.size());
    leaf_tables_.push_back(new_leaf_table());
  }
  uint32_t m = m_slot;
  ORNIX_CHECK(m < leaf_tables_.size(), "paged map: leaf table number without its table");
  return (*leaf_tables_[m])[leaf_index(address)];
}

PagedMap::Previous PagedMap::insert(uint32_t address, uint32_t value) {
  LeafEntry& e = entry_for_insert(address);
  // A never-set entry has present 0 and value 0, which gives (false, 0).
  Previous prev{e.present != 0, e.value};
  e = LeafEntry{1, value};
  return prev;
}

bool PagedMap::insert_if_absent(uint32_t address, uint32_t value) {
  LeafEntry& e = entry_for_insert(address);
  if (e.present != 0) return false;
  e = LeafEntry{1, value};
  return true;
}

void PagedMap::restore(uint32_t address, Previous previous) {
  // An absent previous entry is written back as present 0 with value 0, so later lookups find
  // nothing.
  entry_for_insert(address) = LeafEntry{previous.present ? 1u : 0u, previous.present ? previous.value : 0u};
}

std::optional<uint32_t> PagedMap::lookup(uint32_t address) const {
  uint32_t top = top_index(address);
  if (top >= kTableEntries) return std::nullopt;
  uint32_t t = top_[top];
  if (t == 0) return std::nullopt;
  ORNIX_CHECK(t < index_tables_.size(), "paged map: index table number without its table");
  uint32_t m = (*index_tables_[t])[middle_index(address)];
  if (m == 0) return std::nullopt;
  ORNIX_CHECK(m < leaf_tables_.size(), "paged map: leaf table number without its table");
  const LeafEntry& e = (*leaf_tables_[m])[leaf_index(address)];
  if (e.present == 0) return std::nullopt;
  return e.value;
}

}  // namespace ornix
