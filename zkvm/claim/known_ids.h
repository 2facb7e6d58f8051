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
#include <string_view>

#include "circuit-recursion/archive/builtin_control_ids.h"
#include "core/digest.h"

namespace ornix {

namespace known_ids_detail {
// Lifts of segments above po2 22 (plain and work-carrying) and the test program are in the
// archive but not among the allowed programs.
constexpr bool allowed(std::string_view name) {
  return name != "lift_rv32im_v2_23.zkr" && name != "lift_rv32im_v2_24.zkr" && name != "lift_rv32im_v2_wkpr_23.zkr" &&
         name != "lift_rv32im_v2_wkpr_24.zkr" && name != "test_recursion_circuit.zkr";
}
constexpr size_t allowed_count() {
  size_t n = 0;
  for (const auto& e : recursion::kBuiltinPoseidon2ControlIds) n += allowed(e.name) ? 1 : 0;
  return n;
}
inline constexpr auto kAllowed = [] {
  std::array<Digest, allowed_count()> ids{};
  size_t i = 0;
  for (const auto& e : recursion::kBuiltinPoseidon2ControlIds)
    if (allowed(e.name)) ids[i++] = e.control_id;
  return ids;
}();
}  // namespace known_ids_detail

// The "poseidon2" control ids of the generated recursion programs, in the archive's order,
// without the lifts of po2 23 and 24 and the test program: identity, join, join_wkpr,
// join_unwrap_wkpr, the lifts of po2 14 to 22, the work-carrying lifts of po2 14 to 22,
// resolve, resolve_wkpr, resolve_unwrap_wkpr, union and unwrap_wkpr (27 ids).
inline constexpr size_t kAllowedRecursionControlIdCount = known_ids_detail::kAllowed.size();
inline constexpr std::span<const Digest> kAllowedRecursionControlIds = known_ids_detail::kAllowed;

// Merkle root (MerkleGroup, "poseidon2") of the allowed recursion control ids: the default
// control root of succinct verification, the control root of Groth16 parameters and of every
// union assumption.
inline constexpr std::optional<Digest> kBuiltinRecursionControlRoot =
    Digest{{0x42cdc2f7, 0x651638f1, 0x3f9277ae, 0x0dde5cfa, 0x1329a825, 0x48fdb716, 0x6db9d497, 0x4e01d5c3}};

// Control id of the recursion program whose seal a Groth16 proof wraps: identity under
// "poseidon_254".
inline constexpr std::optional<Digest> kBuiltinBn254ControlId = recursion::kBuiltinPoseidon254ControlIds[0].control_id;

// Digest of the built-in BN254 Groth16 verifying key.
inline constexpr std::optional<Digest> kBuiltinGroth16VerifyingKeyDigest = std::nullopt;

}  // namespace ornix
