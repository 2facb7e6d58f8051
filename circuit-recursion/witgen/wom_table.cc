#include "circuit-recursion/witgen/wom_table.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "common/fatal.h"

namespace ornix::recursion {
namespace {

// The integer of a stored word: the address as it is, a value word out of Montgomery form
// (the word p counts as 0).
uint32_t value_key(uint32_t word) { return Fp::from_raw(word).as_u32(); }

bool sorted_before(const WomArgumentRow& a, const WomArgumentRow& b) {
  if (a.words[0] != b.words[0]) return a.words[0] < b.words[0];
  for (size_t i = 1; i < 5; ++i) {
    const uint32_t x = value_key(a.words[i]), y = value_key(b.words[i]);
    if (x != y) return x < y;
  }
  return false;
}

std::array<Fp, 5> to_cells(const WomArgumentRow& row) {
  return {Fp(row.words[0]), Fp::from_raw(row.words[1]), Fp::from_raw(row.words[2]), Fp::from_raw(row.words[3]),
          Fp::from_raw(row.words[4])};
}

}  // namespace

void WomTable::write(size_t row, const std::array<Fp, 5>& entry) {
  const uint32_t idx = counters_[row]++;
  if (idx >= kMaxWomRowsPerCycle) fatal("idx < kMaxWomRowsPerCycle");
  WomArgumentRow& out = entries_[row * kMaxWomRowsPerCycle + idx];
  out.words[0] = entry[0].as_u32();
  for (size_t i = 1; i < 5; ++i) out.words[i] = entry[i].raw();
}

void WomTable::sort_and_scan() {
  // Empty entries have the largest address word, so they sort after every written one; on
  // equal addresses the values decide, so that equal rows are neighbours.
  tbb::parallel_sort(entries_.begin(), entries_.end(), sorted_before);
  uint32_t running = 0;
  for (uint32_t& c : counters_) {
    const uint32_t n = c;
    c = running;
    running += n;
  }
}

void WomTable::inject_backs(Fp* data, size_t steps) const {
  tbb::parallel_for(size_t(1), rows(), [&](size_t r) {
    const uint32_t s = counters_[r];
    const std::array<Fp, 5> prev = s == 0 ? std::array<Fp, 5>{} : to_cells(entries_[s - 1]);
    for (size_t c = 0; c < 5; ++c) data[c * steps + r - 1] = prev[c];
  });
}

std::array<Fp, 5> WomTable::read_back(size_t row) { return to_cells(entries_[counters_[row]++]); }

}  // namespace ornix::recursion
