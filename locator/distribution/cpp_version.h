// C++ toolchain version tags: three dot-separated decimal numbers.
#pragma once

#include <string_view>

#include "common/semver.h"
#include "locator/locator_error.h"

namespace ornix {

// Reads "2024.01.05" as 2024.1.5 (empty pre-release and build metadata).
// Each piece is an unsigned 64-bit decimal number: an optional leading "+",
// one or more digits, leading zeros allowed. Fails with InvalidVersion
// "Invalid C++ version tag format" unless there are exactly three pieces, and
// "Invalid C++ version number" for a piece that does not read.
LocatorResult<SemVer> parse_cpp_version_tag(std::string_view tag);

}  // namespace ornix
