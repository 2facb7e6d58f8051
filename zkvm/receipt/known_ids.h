// Values that our own recursion programs and our Groth16 setup fix: the built-in recursion
// control root, the allowed recursion control ids, the BN254 control id and the digest of the
// built-in Groth16 verifying key.
//
// The control ids come from the program generator (the committed tables of
// circuit-recursion/archive); the root is committed here and checked against them by a test.
// Values that do not exist yet are empty, and every operation that needs one fails with an
// error that names the missing value; an empty entry is never taken as a match.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include <array>

#include "circuit-recursion/archive/builtin_control_ids.h"
#include "core/digest.h"

namespace ornix {

namespace known_ids_detail {
inline constexpr auto kAllowed = [] {
  std::array<Digest, std::size(recursion::kBuiltinPoseidon2ControlIds)> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = recursion::kBuiltinPoseidon2ControlIds[i].control_id;
  return ids;
}();
}  // namespace known_ids_detail

// The "poseidon2" control ids of the generated recursion programs, in the archive's order: every
// program that exists (identity, join, resolve, union); lift and the work-carrying programs are
// not generated yet.
inline constexpr size_t kAllowedRecursionControlIdCount = known_ids_detail::kAllowed.size();
inline constexpr std::span<const Digest> kAllowedRecursionControlIds = known_ids_detail::kAllowed;

// Merkle root (MerkleGroup, "poseidon2") of the allowed recursion control ids: the default
// control root of succinct verification, the control root of Groth16 parameters and of every
// union assumption.
inline constexpr std::optional<Digest> kBuiltinRecursionControlRoot =
    Digest{{0x68cd31fe, 0x1f7f0b35, 0x3b27ac79, 0x11305622, 0x3204a6cf, 0x01b6d8ce, 0x5edb106e, 0x4a58c685}};

// Control id of the recursion program whose seal a Groth16 proof wraps: identity under
// "poseidon_254".
inline constexpr std::optional<Digest> kBuiltinBn254ControlId = recursion::kBuiltinPoseidon254ControlIds[0].control_id;

// Digest of the built-in BN254 Groth16 verifying key.
inline constexpr std::optional<Digest> kBuiltinGroth16VerifyingKeyDigest = std::nullopt;

}  // namespace ornix
