// A tap table built at run time from a circuit's group widths and the (group, column, back)
// reads of its constraint code, holding the arrays that its TapTable view points into.
// Every column becomes one register whose backs are the ones read (back 0 always included);
// equal back lists share a combo, numbered in the lexicographic order of the lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "zkp/verify/taps.h"

namespace ornix {

class OwnedTapTable {
 public:
  OwnedTapTable(const std::array<size_t, 3>& widths, const std::set<std::tuple<size_t, size_t, size_t>>& reads);
  OwnedTapTable(const OwnedTapTable&) = delete;
  OwnedTapTable& operator=(const OwnedTapTable&) = delete;

  const TapTable& table() const { return table_; }
  // The index of the tap (group, column, back) in table order; a tap that is not in the
  // table stops the process.
  size_t tap_index(size_t group, size_t column, size_t back) const;

 private:
  std::vector<TapRecord> taps_;
  std::vector<uint16_t> combo_backs_;
  std::vector<uint16_t> combo_starts_;
  std::array<std::vector<size_t>, 3> column_first_;  // first tap index of each column
  TapTable table_;
};

}  // namespace ornix
