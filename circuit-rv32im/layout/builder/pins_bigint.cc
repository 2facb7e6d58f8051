// Pins of the BigInt0 arm: the state record, the shared region, the cycle table, the entry
// arm's zero fill, the argument table of its accumulation and the chain's step columns.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

PinTable bigint_pins() {
  PinTable t;
  const std::string members = "BigInt0 members";
  // The four cycle-table entries open the arm on 161 to 164, ahead of the state record at entry 4.
  t.columns.push_back({members + ": cycle-table entries", "BigInt0/cycle table", 0, column_range(161, 164)});
  t.spans.push_back({members + ": previous state", "BigInt0/previous state", "BigInt0", 4, 22});
  t.columns.push_back({members + ": previous state", "BigInt0/previous state", 0, column_range(29, 50)});
  // The state written back reuses the 22 columns of the previous state. It starts at 142, just
  // after the argument table, whose last term fills entries 140 and 141.
  t.spans.push_back({members + ": state after", "BigInt0/state after", "BigInt0", 142, 22});
  t.columns.push_back({members + ": state after", "BigInt0/state after", 0, column_range(29, 50)});
  // Entry 26 is the first transaction's first memory entry: count 51, then fields 52 to 55. The
  // second entry's count 56 follows, restating address 52 before 57 to 59.
  t.columns.push_back({members + ": first transaction slot", "BigInt0", 26, {51, 52, 53, 54, 55, 56, 52, 57, 58, 59}});
  t.columns.push_back({members + ": entry arm", "BigInt0/minor/entry/BigIntEcall", 0, column_range(29, 50)});
  // After its 22 state entries, the entry arm writes two transactions, each followed by one u16
  // slot: 51 to 59 with 105 and 106, then 60 to 68 with 107 and 108.
  t.columns.push_back({members + ": entry arm", "BigInt0/minor/entry/BigIntEcall", 22,
                       {51, 52, 53, 54, 55, 56, 52, 57, 58, 59, 105, 106, 60, 61, 62, 63, 64, 65, 61, 66, 67, 68, 107, 108}});
  // The count cells of both memory entries of the transactions the entry arm leaves free: 69 and
  // 74 for the third, 78 and 83 for the fourth, and so on.
  std::vector<uint16_t> entry_fill = {69, 74, 78, 83, 87, 92, 96, 101};
  // Then every lookup slot from the third on: 109, 111, ..., 159, which makes 26 counts.
  for (uint16_t c = 109; c <= 159; c += 2) entry_fill.push_back(c);
  t.zero_fills.push_back({"BigInt0 zero fill: entry arm", "BigInt0/minor/entry", entry_fill});
  // The step arm leaves no slot unused.
  t.zero_fills.push_back({"BigInt0 zero fill: step arm", "BigInt0/minor/step", {}});
  t.covers.push_back({members + ": step arm", "BigInt0/minor/step", 29, 160, {{165, 187}}});
  // Every memory count cell of the region's six transactions, followed by the 28 lookup counts
  // from 105 to 159.
  std::vector<uint16_t> all_counts = {51, 56, 60, 65, 69, 74, 78, 83, 87, 92, 96, 101};
  for (uint16_t c = 105; c <= 159; c += 2) all_counts.push_back(c);
  // The arms numbered 2 to 7 are pinned to zero-fill every slot of the region.
  for (int i = 2; i < 8; ++i)
    t.zero_fills.push_back({"BigInt0 zero fill: invalid arm", "BigInt0/minor/invalid" + std::to_string(i), all_counts});
  const std::string chain = "BigInt0 constraint columns";
  t.columns.push_back({chain + ": memory-op nibble", "BigInt0/minor/step/BigIntStep", 39, {166}});
  t.columns.push_back({chain + ": coefficient bits", "BigInt0/minor/step/BigIntStep", 45, column_range(172, 174)});
  t.columns.push_back({chain + ": memory-op one-hot", "BigInt0/minor/step/BigIntStep/memory op select", 0,
                       column_range(177, 179)});
  using T = TermsPin::Term;
  // Two cycle terms, then twelve memory entries five entries apart from 26 to 81, then 28 u16
  // slots two entries apart from 86 to 140, so the table ends at entry 141.
  t.terms.push_back({"BigInt0 argument table", "BigInt0", {
T{0, {161, 162}},
T{2, {163, 164}},
T{26, {51, 52, 53, 54, 55}},
T{31, {56, 52, 57, 58, 59}},
T{36, {60, 61, 62, 63, 64}},
T{41, {65, 61, 66, 67, 68}},
T{46, {69, 70, 71, 72, 73}},
T{51, {74, 70, 75, 76, 77}},
T{56, {78, 79, 80, 81, 82}},
T{61, {83, 79, 84, 85, 86}},
T{66, {87, 88, 89, 90, 91}},
T{71, {92, 88, 93, 94, 95}},
T{76, {96, 97, 98, 99, 100}},
T{81, {101, 97, 102, 103, 104}},
T{86, {105, 106}},
T{88, {107, 108}},
T{90, {109, 110}},
T{92, {111, 112}},
T{94, {113, 114}},
T{96, {115, 116}},
T{98, {117, 118}},
T{100, {119, 120}},
T{102, {121, 122}},
T{104, {123, 124}},
T{106, {125, 126}},
T{108, {127, 128}},
T{110, {129, 130}},
T{112, {131, 132}},
T{114, {133, 134}},
T{116, {135, 136}},
T{118, {137, 138}},
T{120, {139, 140}},
T{122, {141, 142}},
T{124, {143, 144}},
T{126, {145, 146}},
T{128, {147, 148}},
T{130, {149, 150}},
T{132, {151, 152}},
T{134, {153, 154}},
T{136, {155, 156}},
T{138, {157, 158}},
T{140, {159, 160}}
  }});
  return t;
}

}  // namespace ornix::rv32im::layout
