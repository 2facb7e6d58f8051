// The accumulation layout: 55 columns of the accumulation buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace ornix::rv32im::layout {

// Entries 0 to 34 are the big-integer accumulation's (its op one-hot, the state triples of
// its back-read and of each op's output, op 3's product register); entries 35 to 54 are the
// twenty slots of the argument terms, slot s on column 19 + 4s.
std::vector<uint16_t> accum_layout();

}  // namespace ornix::rv32im::layout
