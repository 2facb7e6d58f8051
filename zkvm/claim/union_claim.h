// The claim of a union receipt: one receipt that stands for two assumption receipts.
#pragma once

#include "core/digest.h"

namespace ornix {

struct UnionClaim {
  Digest left;
  Digest right;
  bool operator==(const UnionClaim&) const = default;
};

}  // namespace ornix
