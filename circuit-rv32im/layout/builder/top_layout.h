// The Top layout as the generator builds it: description, pins and structural checks in one
// call, and the digest that the repository keeps of the emitted tables.
#pragma once

#include <string>
#include <vector>

#include "circuit-rv32im/layout/builder/builder.h"
#include "common/error.h"

namespace ornix::rv32im::layout {

// Builds the Top layout and fails with every missed pin and every failed structural check.
Result<Layout> build_top_layout();

// The column of every entry, in entry order.
std::vector<uint16_t> entry_columns(const Layout& layout);

// The text kept in the repository: entry counts and the SHA-256 of both tables.
std::string layout_digest(const std::vector<uint16_t>& top, const std::vector<uint16_t>& accum,
                          uint32_t padding);

}  // namespace ornix::rv32im::layout
