// A sparse map from a 32-bit word address to a 32-bit value, laid out as a three-level
// table like a page table: top index = bits 31..20, middle = bits 19..10, leaf = bits 9..0.
// The preflight keeps three of them (last access, first value, paging region); a lookup is
// three array reads, with no hashing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ornix {

class PagedMap {
 public:
  static constexpr uint32_t kTableEntries = 2048;

  struct LeafEntry {
    uint32_t present = 0;  // 0 or 1
    uint32_t value = 0;
  };
  using IndexTable = std::array<uint32_t, kTableEntries>;
  using LeafTable = std::array<LeafEntry, kTableEntries>;

  // The previous content of an entry, as `insert` returns it.
  struct Previous {
    bool present = false;
    uint32_t value = 0;
    bool operator==(const Previous&) const = default;
  };

  // Empty map: a zero top table and one placeholder table in each list, so that table
  // number 0 can mean "none".
  PagedMap();

  // Stores `value` at `address` and returns what was there before ((false, 0) when never set).
  // An address of 0x80000000 or more lies beyond the top table: a broken invariant, fatal.
  Previous insert(uint32_t address, uint32_t value);
  // Stores `value` only when the address has no present entry; builds the same tables as insert.
  // True when it stored.
  bool insert_if_absent(uint32_t address, uint32_t value);
  // Puts back the entry that an insert returned as `previous` (absent again when it was absent).
  void restore(uint32_t address, Previous previous);
  // The present value, or nothing. Creates no table. Addresses beyond the top table are
  // simply absent: callers pass guest-chosen addresses here before any insert.
  std::optional<uint32_t> lookup(uint32_t address) const;

  static std::unique_ptr<IndexTable> new_index_table();
  static std::unique_ptr<LeafTable> new_leaf_table();

  size_t index_table_count() const { return index_tables_.size(); }
  size_t leaf_table_count() const { return leaf_tables_.size(); }

 private:
  LeafEntry& entry_for_insert(uint32_t address);

  IndexTable top_{};
  std::vector<std::unique_ptr<IndexTable>> index_tables_;
  std::vector<std::unique_ptr<LeafTable>> leaf_tables_;
};

}  // namespace ornix
