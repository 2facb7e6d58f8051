// Loading recursion programs from an archive of ".zkr" entries, each paired with its control
// id under the caller's hash suite.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"
#include "core/digest.h"

namespace ornix::recursion {

struct ControlIdEntry {
  std::string_view name;  // the entry name, ".zkr" included
  Digest control_id;
};

// A zip archive of programs and the control-id tables of the suites that have ids.
struct ZkrArchive {
  std::span<const uint8_t> zip;
  std::span<const ControlIdEntry> sha256_ids;
  std::span<const ControlIdEntry> poseidon2_ids;
  std::span<const ControlIdEntry> poseidon254_ids;
};

// The archive built into the executable: the programs the generator made at build time and
// their committed control ids (library ornix_recursion_archive).
const ZkrArchive& builtin_zkr_archive();

// The program `name` of the archive and its control id under the suite `hashfn` ("sha-256",
// "poseidon2" or "poseidon_254").
Result<std::pair<RecursionProgram, Digest>> load_zkr_program(const ZkrArchive& archive, std::string_view name,
                                                             std::string_view hashfn);
inline Result<std::pair<RecursionProgram, Digest>> load_zkr_program(std::string_view name, std::string_view hashfn) {
  return load_zkr_program(builtin_zkr_archive(), name, hashfn);
}

}  // namespace ornix::recursion
