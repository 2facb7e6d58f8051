// Semantic versions, parsed strictly by the Semantic Versioning 2.0.0 grammar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace ornix {

// MAJOR.MINOR.PATCH with an optional pre-release and build metadata (each
// empty when absent). Build metadata takes part in equality: 3.0.6 and
// 3.0.6+abc differ.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers after "-", without the "-"
  std::string build;  // dot-separated identifiers after "+", without the "+"

  // The whole text must be a version: three decimal numbers without leading
  // zeros that fit 64 bits, then optionally "-" and pre-release identifiers
  // ([0-9A-Za-z-]+, numeric ones without leading zeros), then optionally "+"
  // and build identifiers ([0-9A-Za-z-]+). No leading "v", no spaces.
  static Result<SemVer> parse(std::string_view text);

  // "1.2.3", "1.2.3-rc.1", "1.2.3+abc", "1.2.3-rc.1+abc".
  std::string to_string() const;

  bool operator==(const SemVer&) const = default;
};

}  // namespace ornix
