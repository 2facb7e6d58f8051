// The write-once-memory argument of witness generation: every program row hands its memory
// accesses (at most nine) to this table; the table is then sorted by address and value, and
// each row reads its share of the sorted list back, with the sorted entry just before its
// share placed into data columns 0 to 4 of the row before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fp.h"

namespace ornix::recursion {

inline constexpr size_t kMaxWomRowsPerCycle = 9;

// Word 0: the address as an integer below p; words 1 to 4: the value's elements as
// Montgomery words. An entry nothing wrote holds 0xFFFFFFFF in all five words.
struct WomArgumentRow {
  std::array<uint32_t, 5> words{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  bool empty() const { return words[0] == 0xFFFFFFFF; }
  bool operator==(const WomArgumentRow&) const = default;
};

class WomTable {
 public:
  explicit WomTable(size_t rows) : entries_(rows * kMaxWomRowsPerCycle), counters_(rows, 0) {}

  size_t rows() const { return counters_.size(); }

  // The row's next access: the address leaves Montgomery form (the word p counts as 0), the
  // value words are kept. A tenth access of one row stops the process.
  void write(size_t row, const std::array<Fp, 5>& entry);
  // Sorts the whole list (empty entries last) and turns the counters into each row's first
  // index in the sorted list.
  void sort_and_scan();
  // Writes, for every row r >= 1, the sorted entry before row r's share into data columns 0
  // to 4 of row r - 1 (address back in Montgomery form), or zeros when row r's share starts
  // the list. data is column-major with `steps` rows.
  void inject_backs(Fp* data, size_t steps) const;
  // The row's next sorted entry, its address back in Montgomery form.
  std::array<Fp, 5> read_back(size_t row);

  const std::vector<WomArgumentRow>& entries() const { return entries_; }
  const std::vector<uint32_t>& counters() const { return counters_; }

 private:
  std::vector<WomArgumentRow> entries_;
  std::vector<uint32_t> counters_;
};

}  // namespace ornix::recursion
