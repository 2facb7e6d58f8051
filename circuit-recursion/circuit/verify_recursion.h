// The check of a recursion seal with the core STARK verifier over the recursion circuit's
// definition: the transcript in the circuit's order, the constraint check and FRI, no seal
// word left over, and the code group's root (the program's control id) in the allowed set.
#pragma once

#include <span>
#include <vector>

#include "core/digest.h"
#include "core/fp.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/verify/verification_error.h"

namespace ornix::recursion {

struct RecursionClaim {
  std::vector<Fp> outputs;  // the 32 outputs
  Digest control_id;
};

VerifyResult<RecursionClaim> verify_recursion_seal(const HashSuite& suite, std::span<const uint32_t> seal,
                                                   std::span<const Digest> allowed_control_ids);

}  // namespace ornix::recursion
