// Pins of the Control0 arm: sub-step starts and extents, the zero-fill slots of every
// sub-step, the cycle table, the argument table, the listed columns of the resume step and the
// columns the constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

namespace {

// Count cells of memory slot m and lookup slot j.
uint16_t memory_count(uint32_t m) { return static_cast<uint16_t>(29 + 9 * (m / 2) + (m % 2 ? 5 : 0)); }
// Memory slots pair into transactions of nine columns from 29, and the odd slot's count lies five
// after the even one's: slot 3 is at 29 + 9 + 5 = 43. Lookup slot j's count is at 101 + 2j, so
// slot 3 is at 107.
uint16_t lookup_count(uint32_t j) { return static_cast<uint16_t>(101 + 2 * j); }

// One sub-step: where it starts within Control0, the size of its own layout, and the memory and
// lookup slot ranges it zero-fills.
struct SubStep {
  const char* name;
  uint32_t first;
  uint32_t extent;  // the sub-step's own layout, before its zero fill
  std::vector<std::pair<uint32_t, uint32_t>> memory_fill;  // slot ranges, inclusive
  std::vector<std::pair<uint32_t, uint32_t>> lookup_fill;
};

}  // namespace

PinTable control_pins() {
  PinTable t;
  const std::vector<SubStep> steps = {
      {"LoadRootAndNonce", 0, 80, {}, {{0, 39}}},
      {"Resume", 160, 290, {}, {{8, 39}}},
      {"UserECALL", 514, 45, {{6, 15}}, {{3, 7}, {10, 39}}},
      {"MRET", 679, 39, {{4, 15}}, {{2, 7}, {12, 39}}},
      {"Suspend", 846, 291, {}, {{8, 39}}},
      {"StoreRoot", 1201, 96, {}, {{8, 39}}},
      {"Table", 1361, 198, {{0, 15}}, {{0, 7}}},
      {"Done", 1655, 6, {{0, 15}}, {{1, 39}}},
  };
  // The start of each following sub-step, with 1819 (the cycle table) closing the last. Each
  // sub-step's span runs up to the next start.
  const uint32_t next_first[] = {160, 514, 679, 846, 1201, 1361, 1655, 1819};
  for (size_t i = 0; i < steps.size(); ++i) {
    const SubStep& s = steps[i];
    const std::string path = std::string("Control0/minor/") + s.name;
    t.spans.push_back({std::string("Control0 layout: minor ") + s.name, path, "Control0", s.first,
                       next_first[i] - s.first});
    // Pins only that the sub-step's component begins at its first entry; the count of zero leaves
    // its extent free.
    t.spans.push_back({std::string("Control0 layout: minor ") + s.name + " extent", path + "/component",
                       path, 0, 0});
    uint32_t memory_slots = 0, lookup_slots = 0;
    std::vector<uint16_t> counts;
    // Count cells are listed memory slots first, then lookups, the order the zero-fill pin checks.
    for (auto [lo, hi] : s.memory_fill)
      for (uint32_t m = lo; m <= hi; ++m, ++memory_slots) counts.push_back(memory_count(m));
    for (auto [lo, hi] : s.lookup_fill)
      for (uint32_t j = lo; j <= hi; ++j, ++lookup_slots) counts.push_back(lookup_count(j));
    // When the stated extent plus the fill disagrees with the span, a second span pin with that
    // sum is added, which cannot hold together with the first, so the mismatch fails the build.
    // UserECALL adds none: 45 + 5 * 10 + 2 * 35 = 165 = 679 - 514.
    t.zero_fills.push_back({std::string("Control0 slot table: ") + s.name, path, counts});
    // The zero fill follows the sub-step's extent: five entries per memory slot, two per lookup.
    if (s.extent + 5 * memory_slots + 2 * lookup_slots != next_first[i] - s.first)
      t.spans.push_back({std::string("Control0 layout: ") + s.name + " extent and zero fill disagree", path,
                         "Control0", s.first, s.extent + 5 * memory_slots + 2 * lookup_slots});
  }
  // The cycle table follows the last sub-step at 1819, on 188 to 191.
  t.columns.push_back({"Control0 layout: cycle table", "Control0/cycle table", 0, column_range(188, 191)});
  t.spans.push_back({"Control0 layout: cycle table", "Control0/cycle table", "Control0", 1819, 4});

  using T = TermsPin::Term;
  // The two cycle entries come first. Then each of the eight transactions gives two memory entries
  // five apart, the second restating address b + 1; transaction 2 has b = 47 and entries 1843 and
  // 1848.
  std::vector<T> terms = {T{1819, {188, 189}}, T{1821, {190, 191}}};
  for (uint16_t j = 0; j < 8; ++j) {
    const uint16_t b = 29 + 9 * j;
    terms.push_back(T{1823 + 10 * j, {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                      static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 4)}});
    terms.push_back(T{1828 + 10 * j, {static_cast<uint16_t>(b + 5), static_cast<uint16_t>(b + 1),
                                      static_cast<uint16_t>(b + 6), static_cast<uint16_t>(b + 7),
                                      static_cast<uint16_t>(b + 8)}});
  }
  // Then 40 lookup slots from 1903 = 1823 + 8 * 10, on 101 + 2k and 102 + 2k.
  for (uint16_t k = 0; k < 40; ++k)
    terms.push_back(T{1903 + 2 * k, {static_cast<uint16_t>(101 + 2 * k), static_cast<uint16_t>(102 + 2 * k)}});
  t.terms.push_back({"Control0 argument table", "Control0", terms});

  // The resume step, listed in full.
  const std::string resume = "Control0/minor/Resume/component";
  // Twelve entries per read: the transaction's ten cells, where the second memory entry restates
  // the address, then the u16 slot's count and value.
  t.columns.push_back({"ControlResume layout: pc read", resume, 0, {29, 30, 31, 32, 33, 34, 30, 35, 36, 37, 101, 102}});
  t.columns.push_back({"ControlResume layout: mode read", resume, 12, {38, 39, 40, 41, 42, 43, 39, 44, 45, 46, 103, 104}});
  // The reads use memory slots 0 to 3 and lookup slots 0 and 1. Branch A appends the counts of
  // memory slots 4 to 15 (47 for slot 4, 52 for slot 5, ...) and of lookup slots 2 to 7 (105 to
  // 115).
  t.zero_fills.push_back({"ControlResume layout: branch A zero fill", "Control0/minor/Resume/component/branch/pc zero",
                          {47, 52, 56, 61, 65, 70, 74, 79, 83, 88, 92, 97, 105, 107, 109, 111, 113, 115}});
  // Branch B writes all eight transactions, each with one lookup, twelve entries per write from
  // entry 96; k = 1 starts at 108 on 38 to 46, then 103 and 104.
  for (uint16_t k = 0; k < 8; ++k) {
    const uint16_t b = 29 + 9 * k;
    t.columns.push_back({"ControlResume layout: branch B write " + std::to_string(k), resume, 96 + 12u * k,
                         {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3),
                          static_cast<uint16_t>(b + 4), static_cast<uint16_t>(b + 5), static_cast<uint16_t>(b + 1),
                          static_cast<uint16_t>(b + 6), static_cast<uint16_t>(b + 7), static_cast<uint16_t>(b + 8),
                          static_cast<uint16_t>(101 + 2 * k), static_cast<uint16_t>(102 + 2 * k)}});
  }
  // IsZero sits at 192, right after the 192 branch entries.
  t.columns.push_back({"ControlResume layout: IsZero", resume, 192, {181, 182}});
  t.spans.push_back({"ControlResume layout: branches", resume + "/branch", resume, 0, 192});
  // The table lists ten cells for each of the eight transactions, then the 16 cells of lookup
  // slots 0 to 7.
  std::vector<uint16_t> table;
  for (uint16_t j = 0; j < 8; ++j) {
    const uint16_t b = 29 + 9 * j;
    // Offsets 0 to 8 with 1 repeated are a transaction's two memory entries sharing the address
    // column.
    for (uint16_t c : {0, 1, 2, 3, 4, 5, 1, 6, 7, 8}) table.push_back(static_cast<uint16_t>(b + c));
  }
  for (uint16_t c : column_range(101, 116)) table.push_back(c);
  t.columns.push_back({"ControlResume layout: argument table", resume, 194, table});

  const std::string chain = "Control0 constraint columns";
  // The chain pins name single cells that the constraints refer to, by entry offset within their
  // component.
  t.columns.push_back({chain + ": suspend state and IsZero", "Control0/minor/Suspend/component/cycle/pc nonzero", 0, {181}});
  t.columns.push_back({chain + ": suspend state and IsZero", "Control0/minor/Suspend/component", 193, {182, 183}});
  // Lookup slot 10 (121, 122), then 186, then slot 11 (123, 124), then 187.
  t.columns.push_back({chain + ": MRET carries", "Control0/minor/MRET/component/next pc", 0, {121, 122, 186, 123, 124, 187}});
  t.columns.push_back({chain + ": UserECALL pc lookups", "Control0/minor/UserECALL/component/pc", 2, {117, 118}});
  // The third entry restates column 101.
  t.columns.push_back({"ControlDone layout: order check and its count again", "Control0/minor/Done/component", 2,
                       {101, 102, 101}});
  return t;
}

}  // namespace ornix::rv32im::layout
