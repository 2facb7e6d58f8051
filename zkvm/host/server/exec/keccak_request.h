// A batch of Keccak-f[1600] input states that a guest asks the Keccak prover to prove.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/digest.h"

namespace ornix {

// 25 lanes, 200 bytes; little-endian lanes in guest memory.
using KeccakState = std::array<uint64_t, 25>;

struct ProveKeccakRequest {
  Digest claim_digest;  // the claim the proof must establish
  uint64_t po2 = 0;     // log2 of the proof's size
  Digest control_root;
  std::vector<KeccakState> inputs;  // in permute order
  bool operator==(const ProveKeccakRequest&) const = default;
};

}  // namespace ornix
