// Pins of the Top step: its head entries and the first entries of the thirteen arms.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

PinTable top_head_pins() {
  PinTable t;
  std::vector<uint16_t> head = {0, 14, 15, 16, 17, 18, 0, 0, 0, 19, 20};
  for (uint16_t c : column_range(21, 28)) head.push_back(c);
  for (int copy = 0; copy < 2; ++copy)
    for (uint16_t c : column_range(1, 13)) head.push_back(c);
  t.columns.push_back({"Top head entries 0 to 44", "", 0, head});
  t.spans.push_back({"Top head entries 0 to 44", "Top", "", 0, 45});

  struct Arm {
    const char* name;
    uint32_t first;
  };
  const Arm arms[] = {{"Misc0", 45},      {"Misc1", 482},     {"Misc2", 936},   {"Mul0", 1183},
                      {"Div0", 1747},     {"Mem0", 2627},     {"Mem1", 2800},   {"Control0", 3035},
                      {"ECall0", 5018},   {"Poseidon0", 5688}, {"Poseidon1", 9510}, {"Sha0", 9978},
                      {"BigInt0", 11862}};
  // Each arm runs to the next arm's first entry; the last one to the end of the table, whose
  // size follows from the arm sizes.
  constexpr uint32_t kTableEntries = 13411;
  for (size_t i = 0; i < std::size(arms); ++i) {
    const uint32_t end = i + 1 < std::size(arms) ? arms[i + 1].first : kTableEntries;
    t.spans.push_back({std::string("Top arm table, ") + arms[i].name, arms[i].name, "", arms[i].first,
                       end - arms[i].first});
  }
  return t;
}

}  // namespace ornix::rv32im::layout
