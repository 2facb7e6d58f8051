// Structural checks of a built Top layout, beyond the pins.
#pragma once

#include <string>
#include <vector>

#include "circuit-rv32im/layout/builder/builder.h"

namespace ornix::rv32im::layout {

inline constexpr uint16_t kDataColumns = 211;
inline constexpr uint16_t kFirstArmColumn = 29;
inline constexpr uint32_t kArmCount = 13;

// The arm paths in selector order.
const std::vector<std::string>& arm_names();

// Arms keep to columns 29 to 210 and the head to 0 to 28.
std::vector<std::string> check_column_ranges(const Layout& layout);
// Every column 0 to 210 is used by some entry.
std::vector<std::string> check_coverage(const Layout& layout);
// Within one arm, two entries share a column only when they come from one allocation (a
// shared slot, a transaction's address), lie in different arms of a mux, are both stated
// cells (a record read back and rewritten), or one is a listed alias.
std::vector<std::string> check_overlaps(const Layout& layout);

// Entries that pad a component to a longer stated extent.
uint32_t padding_entries(const Layout& layout);

}  // namespace ornix::rv32im::layout
