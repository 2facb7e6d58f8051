/*
 * Maps a suite name to its HashSuite record by exact string comparison and returns nothing for any
 * other name, including differently cased ones.
 */
#include "zkp/core/hash/hash_suite.h"

#include "zkp/core/hash/blake2b_suite.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/poseidon254.h"
#include "zkp/core/hash/sha_suite.h"

namespace ornix {

std::optional<HashSuite> hash_suite_by_name(std::string_view name) {
  if (name == "poseidon2") return poseidon2_hash_suite();
  if (name == "sha-256") return sha256_hash_suite();
  if (name == "poseidon_254") return poseidon254_hash_suite();
  if (name == "blake2b") return blake2b_hash_suite();
  return std::nullopt;
}

}  // namespace ornix
