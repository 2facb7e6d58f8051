// Pins of the Sha0 arm: its members, the state record, the transaction slots and their zero
// fill, the argument terms of its accumulation and the columns its constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

// Pins the Sha0 arm's layout: the cycle table on entries 0 to 3, the previous state at 4, the five
// shared transaction slots from 107, the state after at 167, then eight minors from 270; each pin
// is checked against the built layout.
PinTable sha0_pins() {
  PinTable t;
  const std::string members = "Sha0 layout";
  // Columns 29 to 131 inclusive, 103 of them, one per entry of a SHA state record.
  const std::vector<uint16_t> state = column_range(29, 131);
  t.columns.push_back({members + ": cycle table", "Sha0/cycle table", 0, column_range(187, 190)});
  // The previous state starts right after the four cycle-table entries; 4 + 103 = 107 is where the
  // slot region begins, and 107 + 5 * 12 = 167 is where the state after begins.
  t.spans.push_back({members + ": previous state", "Sha0/previous state", "Sha0", 4, 103});
  t.spans.push_back({members + ": state after", "Sha0/state after", "Sha0", 167, 103});
  for (const char* p : {"Sha0/previous state", "Sha0/state after"})
    t.columns.push_back({"SHA state record at column 29", p, 0, state});

  // The five transaction slots: entry 1, entry 2 (sharing the address), the order lookup.
  std::vector<uint16_t> slot_table;
  using T = TermsPin::Term;
  // The cycle table's two argument entries sit at entries 0 and 2, on columns 187 to 190.
  std::vector<T> terms = {T{0, {187, 188}}, T{2, {189, 190}}};
  // Slot j's two memory entries sit at entries 107 + 10j and 112 + 10j on columns from b = 132 +
  // 9j; for j = 1, b = 141 and the entries are 117 and 122.
  for (uint16_t j = 0; j < 5; ++j) {
    const uint16_t b = 132 + 9 * j;
    terms.push_back(T{107 + 10 * j, {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4)}});
    // The second entry has its own count column b + 5 but reuses the address column b + 1, so one
    // slot needs nine columns, not ten.
    terms.push_back(T{112 + 10 * j, {uint16_t(b + 5), uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8)}});
  }
  // The five order lookups follow all ten memory entries, at entries 157 to 166, ending just
  // before the state after at 167.
  for (uint16_t k = 0; k < 5; ++k) terms.push_back(T{157 + 2 * k, {uint16_t(177 + 2 * k), uint16_t(178 + 2 * k)}});
  t.terms.push_back({"Sha0 accumulation terms", "Sha0", terms});

  struct Minor {
    const char* name;
    std::vector<uint16_t> free_slots;  // 1-based
  };
  const Minor minors[] = {{"ShaEcall", {}},           {"ShaLoadState", {5}},      {"ShaLoadData", {3, 4, 5}},
                          {"ShaExpandRound", {2, 3, 4, 5}}, {"ShaStoreState", {3, 4, 5}}, {"invalid5", {1, 2, 3, 4, 5}},
                          {"invalid6", {1, 2, 3, 4, 5}}, {"invalid7", {1, 2, 3, 4, 5}}};
  for (const Minor& m : minors) {
    std::vector<uint16_t> counts;
    for (uint16_t s : m.free_slots) {
      // A free slot zero-fills only count cells: both memory counts, e.g. 168 and 173 for slot 5;
      // its order count (185) is added after every slot's memory counts.
      counts.push_back(static_cast<uint16_t>(132 + 9 * (s - 1)));
      counts.push_back(static_cast<uint16_t>(137 + 9 * (s - 1)));
    }
    for (uint16_t s : m.free_slots) counts.push_back(static_cast<uint16_t>(177 + 2 * (s - 1)));
    const std::string path = std::string("Sha0/minor/") + m.name;
    t.zero_fills.push_back({std::string("Sha0 zero fill: ") + m.name, path, counts});
    t.columns.push_back({"SHA state record at column 29", path + "/state", 0, state});
  }

  // Minor extents: the phase's layout, then its free slots as whole twelve-entry transactions.
  const uint32_t firsts[] = {270, 433, 600, 873, 1152, 1395, 1558, 1721};
  // Each size is the minor's shape plus twelve entries per free slot; ShaLoadData is 237 + 3 * 12
  // = 273. Each first is the previous first plus its size, from 270 = 167 + 103.
  const uint32_t sizes[] = {163, 167, 273, 279, 243, 163, 163, 163};
  for (int i = 0; i < 8; ++i)
    t.spans.push_back({members + ": minor " + minors[i].name, std::string("Sha0/minor/") + minors[i].name, "Sha0",
                       firsts[i], sizes[i]});

  // A phase uses the transaction slots from slot 1 onward, in the order of its transactions.
  auto slots_from_one = [](uint16_t n) {
    std::vector<uint16_t> c;
    for (uint16_t j = 0; j < n; ++j) {
      // Per slot: the nine transaction columns in entry order (address b + 1 twice), then the two
      // order-lookup columns h and h + 1.
      const uint16_t b = 132 + 9 * j, h = 177 + 2 * j;
      for (uint16_t x : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 4), uint16_t(b + 5),
                         uint16_t(b + 1), uint16_t(b + 6), uint16_t(b + 7), uint16_t(b + 8), h, uint16_t(h + 1)})
        c.push_back(x);
    }
    return c;
  };
  const std::string slot_use = "Sha0 layout: slots from slot 1 onward";
  // Offset 103 is the state record's size, so the slots follow it directly; ShaLoadState's 107
  // also skips two IsZero pairs, and ShaStoreState's 183 = 103 + 4 + 2 * 38.
  t.columns.push_back({slot_use, "Sha0/minor/ShaEcall", 103, slots_from_one(5)});
  t.columns.push_back({slot_use, "Sha0/minor/ShaLoadState", 107, slots_from_one(4)});
  t.columns.push_back({slot_use, "Sha0/minor/ShaLoadData", 105, slots_from_one(2)});
  t.columns.push_back({slot_use, "Sha0/minor/ShaExpandRound", 105, slots_from_one(1)});
  t.columns.push_back({slot_use, "Sha0/minor/ShaStoreState", 183, slots_from_one(2)});

  // The phases' own columns from 191, as the constraint chain names them, and the bits each
  // phase proves on the record's a, e and w columns.
  const std::string chain = "Sha0 constraint columns";
  const std::string minor = "Sha0/minor/";
  t.columns.push_back({chain + ": state load flags", minor + "ShaLoadState", 103, column_range(191, 194)});
  t.columns.push_back({chain + ": data load flag", minor + "ShaLoadData", 103, {191, 192}});
  t.columns.push_back({chain + ": data load bits", minor + "ShaLoadData/message bits", 0, column_range(100, 131)});
  // The carries follow the 32 bits of the unpacked value, hence offset 32: six entries, the two
  // three-bit high nibbles.
  t.columns.push_back({chain + ": data load carries", minor + "ShaLoadData/new a", 32, column_range(193, 198)});
  t.columns.push_back({chain + ": data load carries", minor + "ShaLoadData/new e", 32, column_range(199, 204)});
  t.columns.push_back({chain + ": data load bits", minor + "ShaLoadData/new a", 0, column_range(36, 67)});
  t.columns.push_back({chain + ": data load bits", minor + "ShaLoadData/new e", 0, column_range(68, 99)});
  t.covers.push_back({members + ": round working columns", minor + "ShaExpandRound", 29, 186, {{191, 210}}});
  t.columns.push_back({"ShaExpandRound layout: bits on the record", minor + "ShaExpandRound/w", 0, column_range(100, 131)});
  t.columns.push_back({"ShaExpandRound layout: bits on the record", minor + "ShaExpandRound/new a", 0, column_range(36, 67)});
  t.columns.push_back({"ShaExpandRound layout: bits on the record", minor + "ShaExpandRound/new e", 0, column_range(68, 99)});
  t.columns.push_back({"ShaStoreState layout: bits on the record", minor + "ShaStoreState/new a", 0, column_range(36, 67)});
  t.columns.push_back({"ShaStoreState layout: bits on the record", minor + "ShaStoreState/new e", 0, column_range(68, 99)});
  return t;
}

}  // namespace ornix::rv32im::layout
