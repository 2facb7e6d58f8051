// Groth16 proving outside the system: the seal and its JSON rendering go into a work
// directory, the prover container runs through `docker` with that directory at /mnt, and its
// "proof.json" comes back as a seal.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/error.h"
#include "groth16/src/types/seal.h"

namespace ornix::groth16 {

inline constexpr std::string_view kProverImage = "ornixlab/ornix-groth16-prover:v2025-04-03.1";

// Blocks until the container has ended. The work directory is ORNIX_WORK_DIR when set and
// valid UTF-8 (kept afterwards), else a temporary directory removed on return.
Result<Seal> prove_groth16_in_container(std::span<const uint8_t> seal);

}  // namespace ornix::groth16
