// The errors of claim access, merge and exit-code decoding.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "core/digest.h"

namespace ornix {

// A part that was needed as a value is only present as its digest.
struct PrunedValueError {
  Digest digest;

  std::string message() const;       // "value is pruned: <hex>"
  std::string debug_string() const;  // "PrunedValueError(Digest(<hex>))"
  Error to_error() const { return Error(message()); }
  bool operator==(const PrunedValueError&) const = default;
};

// Two forms of what should be one value have different digests (the innermost differing pair).
struct MergeInequalityError {
  Digest left;
  Digest right;

  std::string message() const;
  std::string debug_string() const;
  Error to_error() const { return Error(message()); }
  bool operator==(const MergeInequalityError&) const = default;
};

// An exit-code word pair whose system word is above 2.
struct InvalidExitCodeError {
  uint32_t system = 0;
  uint32_t user = 0;

  std::string message() const;       // "invalid exit code pair (s, u)"
  std::string debug_string() const;  // "InvalidExitCodeError(s, u)"
  Error to_error() const { return Error(message()); }
  bool operator==(const InvalidExitCodeError&) const = default;
};

}  // namespace ornix
