// Names for layout entries and columns, for tests and error messages: which component path an
// entry belongs to, and which paths of an arm use a column.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ornix::circuit::rv32im_v2::cpu {

// The component path of a Top layout entry, e.g. "Mem0/load input/DecodeInst/fetch/io";
// empty for an entry past the table.
std::string_view top_layout_entry_path(uint32_t entry);

// The distinct paths of the entries of arm `arm` (0 to 12, selector order) on `column`.
std::vector<std::string_view> top_layout_column_paths(uint32_t arm, uint16_t column);

}  // namespace ornix::circuit::rv32im_v2::cpu
