/*
 * Builds a tap table from group widths and reads. It gathers each column's set of backs, seeded
 * with back 0, and numbers the distinct sorted lists as combos. It then lays out each register's
 * taps contiguously in group and column order, each tap carrying its combo and tap count. It
 * flattens the combo lists with offsets. table_ views these members, so copying is deleted.
 */
#include "zkp/prove/tap_table_builder.h"

#include <algorithm>
#include <string>

#include "common/fatal.h"

namespace ornix {

OwnedTapTable::OwnedTapTable(const std::array<size_t, 3>& widths,
                             const std::set<std::tuple<size_t, size_t, size_t>>& reads) {
  std::array<std::vector<std::set<size_t>>, 3> backs;
  for (size_t g = 0; g < 3; ++g) {
    // A width of at most 0x10000 keeps every column index within the uint16 cast.
    if (widths[g] == 0 || widths[g] > 0x10000) fatal("register group width " + std::to_string(widths[g]) + " is out of range");
    backs[g].assign(widths[g], std::set<size_t>{0});
  }
  for (const auto& [g, col, back] : reads) {
    if (g >= 3 || col >= widths[g])
      fatal("tap of column " + std::to_string(col) + " in group " + std::to_string(g) + " is outside the groups");
    // A back must fit uint16.
    if (back > 0xFFFF) fatal("tap back " + std::to_string(back) + " is out of range");
    // Duplicate reads collapse in the set.
    backs[g][col].insert(back);
  }

  // Combos are numbered in the lexicographic order of their back lists.
  std::set<std::vector<uint16_t>> distinct;
  for (size_t g = 0; g < 3; ++g)
    for (const auto& b : backs[g]) distinct.emplace(b.begin(), b.end());
  // A std::set of vectors iterates in lexicographic order, so combos is sorted.
  const std::vector<std::vector<uint16_t>> combos(distinct.begin(), distinct.end());
  // The combo index must fit the uint8 field.
  if (combos.size() > 0x100) fatal("more than 256 combos");
  std::array<size_t, 4> group_starts{};
  size_t registers = 0;
  for (size_t g = 0; g < 3; ++g) {
    group_starts[g] = taps_.size();
    column_first_[g].resize(widths[g]);
    for (size_t col = 0; col < widths[g]; ++col) {
      std::vector<uint16_t> list(backs[g][col].begin(), backs[g][col].end());
      if (list.size() > 0xFF) fatal("a register with more than 255 taps");
      // The list is always in combos, so lower_bound gives its exact index. For example, column
      // lists {0}, {0,1}, {0} give combos [{0},{0,1}] and indices 0, 1, 0.
      const size_t combo = std::lower_bound(combos.begin(), combos.end(), list) - combos.begin();
      column_first_[g][col] = taps_.size();
      for (uint16_t b : list)
        taps_.push_back(TapRecord{g, static_cast<uint16_t>(col), b, static_cast<uint8_t>(combo),
                                  static_cast<uint8_t>(list.size())});
      ++registers;
    }
  }
  group_starts[3] = taps_.size();
  // Combo c spans [starts[c], starts[c+1]). For example, {0} and {0,1} give backs [0,0,1] and
  // starts [0,1,3].
  combo_starts_.push_back(0);
  for (const auto& c : combos) {
    combo_backs_.insert(combo_backs_.end(), c.begin(), c.end());
    combo_starts_.push_back(static_cast<uint16_t>(combo_backs_.size()));
  }
  table_ = TapTable{taps_, combo_backs_, combo_starts_, group_starts, combos.size(), registers, combo_backs_.size()};
}

size_t OwnedTapTable::tap_index(size_t group, size_t column, size_t back) const {
  if (group < 3 && column < column_first_[group].size()) {
    const size_t first = column_first_[group][column];
    // A linear scan over the column's taps, from its first tap for tap_count entries.
    for (size_t t = first; t < first + taps_[first].tap_count; ++t)
      if (taps_[t].back == back) return t;
  }
  // An unknown group, column or back all end here.
  fatal("no tap for column " + std::to_string(column) + " of group " + std::to_string(group) + " at back " +
        std::to_string(back));
}

}  // namespace ornix
