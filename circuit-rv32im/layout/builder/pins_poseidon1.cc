// Pins of the Poseidon1 arm: the cycle table, the state records and the round cells its
// constraint chain names.
#include "circuit-rv32im/layout/builder/pins.h"

namespace ornix::rv32im::layout {

std::vector<uint16_t> poseidon_state_columns() {
  std::vector<uint16_t> c = column_range(29, 63);
  c.push_back(64);  // the extension register on 64 to 67
  return c;
}

PinTable poseidon1_pins() {
  PinTable t;
  const std::string members = "Poseidon1 layout";
  t.columns.push_back({members + ": cycle table", "Poseidon1/cycle table", 0, column_range(68, 71)});
  t.spans.push_back({members + ": cycle table", "Poseidon1/cycle table", "Poseidon1", 0, 4});
  t.spans.push_back({members + ": previous record", "Poseidon1/previous state", "Poseidon1", 4, 36});
  t.spans.push_back({members + ": record after the arm", "Poseidon1/state after", "Poseidon1", 40, 36});
  const char* minors[] = {"Poseidon1FullRound", "Poseidon1NextState", "invalid2", "invalid3",
                          "invalid4",           "invalid5",           "invalid6", "invalid7"};
  const uint32_t firsts[] = {76, 174, 252, 288, 324, 360, 396, 432};
  const uint32_t sizes[] = {98, 78, 36, 36, 36, 36, 36, 36};
  for (int i = 0; i < 8; ++i) {
    const std::string path = std::string("Poseidon1/minor/") + minors[i];
    t.spans.push_back({members + ": minor " + minors[i], path, "Poseidon1", firsts[i], sizes[i]});
    t.columns.push_back({"Poseidon state record at column 29", path + "/state", 0, poseidon_state_columns()});
  }
  t.columns.push_back({"Poseidon state record at column 29", "Poseidon1/previous state", 0, poseidon_state_columns()});
  t.columns.push_back({"Poseidon state record at column 29", "Poseidon1/state after", 0, poseidon_state_columns()});
  using T = TermsPin::Term;
  t.terms.push_back({"Poseidon1 accumulation terms", "Poseidon1", {T{0, {68, 69}}, T{2, {70, 71}}}});

  const std::string chain = "Poseidon1 constraint columns";
  // Full round: the three flags with their inverses, the 24 S-boxes (power on the even
  // column, cube on the odd one), the round one-hot.
  t.columns.push_back({chain + ": full round", "Poseidon1/minor/Poseidon1FullRound", 36, column_range(72, 133)});
  // Partial rounds: round r's seventh power on 72 + 2r, its cube on 73 + 2r.
  t.columns.push_back({chain + ": partial rounds", "Poseidon1/minor/Poseidon1NextState", 36, column_range(72, 113)});
  return t;
}

}  // namespace ornix::rv32im::layout
