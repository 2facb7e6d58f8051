#include "circuit-rv32im/layout/builder/accum_layout.h"

namespace ornix::rv32im::layout {

std::vector<uint16_t> accum_layout() {
  std::vector<uint16_t> t;
  for (uint16_t c = 12; c <= 18; ++c) t.push_back(c);  // one-hot of the op
  const uint16_t state[3] = {0, 4, 8};                 // poly, factor, sum
  auto triple = [&] { t.insert(t.end(), state, state + 3); };
  for (int i = 0; i < 6; ++i) triple();  // back-read, second reference, ops 0 to 3
  t.push_back(19);                       // op 3's product register
  for (int i = 0; i < 3; ++i) triple();  // ops 4 to 6
  for (uint16_t s = 1; s <= 20; ++s) t.push_back(static_cast<uint16_t>(19 + 4 * s));
  return t;
}

}  // namespace ornix::rv32im::layout
