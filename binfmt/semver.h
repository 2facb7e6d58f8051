// Semantic versions in the strict form of Semantic Versioning 2.0.0:
// MAJOR.MINOR.PATCH, then an optional "-" pre-release and an optional "+" build metadata.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"

namespace ornix {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;    // dot-separated pre-release identifiers, empty when none
  std::string build;  // dot-separated build metadata identifiers, empty when none

  // The whole text must be a version: no leading "v", no spaces, no leading zeros in the
  // three numbers (each at most 2^64 - 1) nor in numeric pre-release identifiers.
  static Result<SemVer> parse(std::string_view text);

  // "major.minor.patch", then "-pre" and "+build" when present.
  std::string to_string() const;

  // All five parts equal, build metadata included.
  bool operator==(const SemVer&) const = default;
};

// Checks a pre-release text on its own (non-empty; identifiers of ASCII letters, digits and
// '-', numeric ones without leading zeros).
Status check_pre_release(std::string_view text);
// Checks a build metadata text on its own (non-empty; identifiers of ASCII letters, digits
// and '-').
Status check_build_metadata(std::string_view text);

// Precedence of Semantic Versioning 2.0.0 (build metadata ignored): negative, zero or
// positive as a is lower than, equal to or higher than b.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace ornix
