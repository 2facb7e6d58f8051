// Values that our own recursion programs and our Groth16 setup fix: the built-in recursion
// control root, the allowed recursion control ids, the BN254 control id and the digest of the
// built-in Groth16 verifying key.
//
// They do not exist yet. Each is filled here, and only here, once the recursion programs and the
// Groth16 setup produce it. Until then every entry is empty, and every operation that needs one
// fails with an error that names the missing value; an empty entry is never taken as a match.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/digest.h"

namespace ornix {

// Merkle root of the allowed recursion control ids: the default control root of succinct
// verification, the control root of Groth16 parameters and of every union assumption.
inline constexpr std::optional<Digest> kBuiltinRecursionControlRoot = std::nullopt;

// The control ids of the recursion programs, in their fixed order (27 once they exist).
inline constexpr size_t kAllowedRecursionControlIdCount = 27;
inline constexpr std::span<const Digest> kAllowedRecursionControlIds = {};

// Control id of the recursion program whose seal a Groth16 proof wraps.
inline constexpr std::optional<Digest> kBuiltinBn254ControlId = std::nullopt;

// Digest of the built-in BN254 Groth16 verifying key.
inline constexpr std::optional<Digest> kBuiltinGroth16VerifyingKeyDigest = std::nullopt;

}  // namespace ornix
